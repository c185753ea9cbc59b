#!/usr/bin/env python3
"""Compares `pagelark-cli text` with `pdftotext` (plain, without -layout)
page by page over corpus files.

For every page: the F1 score of the multiset of letters and digits
(NFKC-normalised; spacing and punctuation ignored) and, for information, the
F1 of the multiset of whitespace-separated words and the reading order (the
similarity of the two sequences of words). The average letter F1 over
pages where pdftotext finds 50 letters or digits or more must reach 0.98, and
every such page below 0.98 must be listed in the known-differences file
(path, page or *, reason). Pages in CHECKS must in addition reach their
word F1 or reading order (columns read one after the other, vertical text).

Usage: text_compare.py CLI CORPUS KNOWN [--full] [--verbose]
Exit status: 0 passed, 1 failed, 77 nothing to compare (no corpus or no pdftotext)."""
import collections
import difflib
import os
import shutil
import subprocess
import sys
import unicodedata

# The fixed sample of the default run: (path, first page, last page or None for all).
SAMPLE = [
    ("xref/classic-table_libreoffice-writer.pdf", 1, None),
    ("fonts/type1-fontfile_pdflatex.pdf", 1, None),
    ("fonts/truetype-embedded-subset_word-acrobat.pdf", 1, None),
    ("fonts/type1c-cff_fontfile3.pdf", 1, None),
    ("fonts/truetype-nonembedded_arial-times.pdf", 1, 3),
    ("text/multicolumn_latex.pdf", 1, None),
    ("text/rtl-hebrew_cjhebrew.pdf", 1, None),
    ("text/cjk-chinese_debian-refcard.pdf", 1, None),
    ("text/multicolumn-2col_tracemonkey-paper.pdf", 1, 2),
    ("text/multicolumn-3col_federal-register.pdf", 2, 3),
    ("text/vertical-cjk_nonembedded-jo.pdf", 1, None),
    ("realworld/us-constitution_19p.pdf", 1, 3),
    ("realworld/freeculture_352p.pdf", 10, 12),
    ("realworld/itu-t81-jpeg-spec_186p_type3.pdf", 20, 21),
    ("realworld/walden-linearized_249p.pdf", 30, 31),
    ("realworld/gobook_165p.pdf", 20, 21),
]
THRESHOLD = 0.98
# (path, page) -> (measure, minimum): pages whose words or order matter beyond their letters.
CHECKS = {
    ("text/multicolumn-3col_federal-register.pdf", 2): ("order", 0.95),  # three columns drawn row by row
    ("text/multicolumn-3col_federal-register.pdf", 3): ("order", 0.95),
    ("text/vertical-cjk_nonembedded-jo.pdf", 1): ("words", 0.95),  # vertical writing
}
MIN_LETTERS = 50


def letters(text):
    text = unicodedata.normalize("NFKC", text)
    return collections.Counter(c for c in text if unicodedata.category(c)[0] == "L" or unicodedata.category(c) == "Nd")


def words(text):
    return collections.Counter(unicodedata.normalize("NFKC", text).split())


def f1(ours, theirs):
    a, b = sum(ours.values()), sum(theirs.values())
    if a == 0 and b == 0:
        return 1.0
    common = sum((ours & theirs).values())
    if common == 0:
        return 0.0
    precision, recall = common / a, common / b
    return 2 * precision * recall / (precision + recall)


def order(ours, theirs):
    return difflib.SequenceMatcher(None, ours.split(), theirs.split(), autojunk=False).ratio()


def run(arguments):
    try:
        p = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        return p.returncode, p.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return -1, ""


def manifest(corpus):
    entries = []
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as f:
        next(f)
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) >= 5:
                entries.append((cols[0], cols[4]))
    return entries


def user_password(passwords):
    # "user=secret owner=..." style columns; only a plainly given user password is used.
    for part in passwords.replace(";", " ").split():
        if part.startswith("user=") and part[5:] not in ("unknown", "", "(empty)"):
            return part[5:]
    return None


def known_differences(path):
    known = {}
    if os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.rstrip("\n").split("\t")
            if len(cols) >= 3:
                known[(cols[0], cols[1])] = cols[2]
    return known


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    full = "--full" in sys.argv
    verbose = "--verbose" in sys.argv
    cli, corpus, known_path = args
    if not os.path.isdir(corpus) or not shutil.which("pdftotext"):
        print("skipped: no corpus or no pdftotext")
        return 77
    known = known_differences(known_path)
    passwords = dict(manifest(corpus))
    files = [(p, 1, None) for p, _ in manifest(corpus)] if full else SAMPLE
    scores, word_scores, failures = [], [], []
    for path, first, last in files:
        full_path = os.path.join(corpus, path)
        if not os.path.exists(full_path):
            continue
        ours_cmd, theirs_cmd = [cli, "text", full_path], ["pdftotext", "-q", "-enc", "UTF-8"]
        if last is not None or first != 1:
            ours_cmd += ["--pages", "%d-%d" % (first, last if last else 100000)]
            theirs_cmd += ["-f", str(first)] + (["-l", str(last)] if last else [])
        pw = user_password(passwords.get(path, ""))
        if pw:
            ours_cmd += ["--password", pw]
            theirs_cmd += ["-upw", pw]
        theirs_cmd += [full_path, "-"]
        code_theirs, theirs = run(theirs_cmd)
        if code_theirs != 0:
            continue  # the peer cannot read it: nothing to compare
        code_ours, ours = run(ours_cmd)
        their_pages = theirs.split("\f")[:-1] if theirs.endswith("\f") else theirs.split("\f")
        our_pages = ours.split("\f")
        file_scores = []
        for i, their_page in enumerate(their_pages):
            reference = letters(their_page)
            if sum(reference.values()) < MIN_LETTERS:
                continue
            our_page = our_pages[i] if code_ours == 0 and i < len(our_pages) else ""
            score = f1(letters(our_page), reference)
            word_score = f1(words(our_page), words(their_page))
            page = first + i
            check = CHECKS.get((path, page))
            if check:
                measure, minimum = check
                value = word_score if measure == "words" else order(our_page, their_page)
                if value < minimum:
                    failures.append("%s page %d: %s %.3f below %.2f" % (path, page, measure, value, minimum))
                    print(failures[-1])
            scores.append(score)
            word_scores.append(word_score)
            file_scores.append(score)
            if score < THRESHOLD:
                reason = known.get((path, str(page))) or known.get((path, "*"))
                line = "%s page %d: letters F1 %.3f, words F1 %.3f%s" % (
                    path, page, score, word_score, (" (known: %s)" % reason) if reason else "")
                if not reason:
                    failures.append(line)
                if verbose or not reason:
                    print(line)
        if file_scores and verbose:
            print("%s: %d pages, letters F1 %.4f" % (path, len(file_scores), sum(file_scores) / len(file_scores)))
    if not scores:
        print("skipped: no page to compare")
        return 77
    average = sum(scores) / len(scores)
    print("pages compared: %d; letters F1 average %.4f; words F1 average %.4f; unexplained pages below %.2f: %d" % (
        len(scores), average, sum(word_scores) / len(word_scores), THRESHOLD, len(failures)))
    return 0 if average >= THRESHOLD and not failures else 1


if __name__ == "__main__":
    sys.exit(main())
