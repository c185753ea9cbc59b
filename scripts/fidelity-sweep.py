#!/usr/bin/env python3
"""Sweeps pages deeper than the first of every corpus document against the
peers' renderings, with the corpus fidelity test's metric.

Every document gets up to PAGES pages spread through it (page 1 left out when
there are others) at 72 dpi; the graphics, images, annotations and forms
files get the same pages at 150 dpi too. Each page is rendered by
pagelark-cli, `pdftoppm` and `mutool draw`; scripts/fidelity-diff.cpp compares
them. Writes OUT/sweep.tsv ranked by the best peer's share of differing pixels
(then by the mean difference, which shows a wrong colour or a missing thin
element under the 2 % line) and, for the worst pages, side-by-side PNGs
(ours | pdftoppm | mutool | difference map) in OUT/side/. Not a test.

  scripts/fidelity-sweep.py [--build build] [--out /tmp/sweep] [--pages 8]
                            [--only SUBSTRING,...] [--worst 40]
"""
import argparse
import glob
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HIGH_DPI_FOLDERS = ("graphics/", "images/", "annotations/", "forms/")
LIMIT = ["prlimit", "--as=1500000000", "--"]
SECONDS = 60


def user_password(field):
    at = field.find("user=")
    if at < 0:
        return ""
    value = field[at + 5:]
    for stop in (";", " [", " (U+"):
        if stop in value:
            value = value[:value.index(stop)]
    if value == "unknown" or value.startswith("same as"):
        return ""
    return "" if value == "(empty)" else value


def spread(count, n):
    """Up to n pages spread evenly through 2..count (1 alone when that is all)."""
    if count <= 1:
        return [1]
    first = 2
    span = count - first + 1
    if span <= n:
        return list(range(first, count + 1))
    return sorted({first + round(i * (span - 1) / (n - 1)) for i in range(n)})


def run(args):
    try:
        return subprocess.run(LIMIT + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=SECONDS).returncode
    except subprocess.TimeoutExpired:
        return -1


def ppm_to_png(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4][-w * h * 3:]
    raw = b"".join(b"\0" + pixels[y * w * 3:(y + 1) * w * 3] for y in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(dst, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--corpus", default=os.environ.get("PAGELARK_CORPUS", os.path.join(ROOT, "../shared/corpus")))
    ap.add_argument("--out", default="/tmp/pagelark-sweep")
    ap.add_argument("--pages", type=int, default=8)
    ap.add_argument("--only", default="")
    ap.add_argument("--worst", type=int, default=40)
    a = ap.parse_args()
    cli = os.path.join(a.build, "tools/pagelark-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("build pagelark-cli first: " + cli)
    os.makedirs(os.path.join(a.out, "side"), exist_ok=True)
    work = os.path.join(a.out, "work")
    os.makedirs(work, exist_ok=True)
    diff = os.path.join(a.out, "fidelity-diff")
    src = os.path.join(ROOT, "scripts/fidelity-diff.cpp")
    if not os.path.exists(diff) or os.path.getmtime(diff) < os.path.getmtime(src):
        subprocess.check_call(["g++", "-O2", "-std=c++17", "-o", diff, src])

    rows = []
    with open(os.path.join(a.corpus, "MANIFEST.tsv")) as f:
        entries = [line.rstrip("\n").split("\t") for line in f][1:]
    for e in entries:
        path, passwords, pages = e[0], e[4], e[5]
        if a.only and not any(o in path for o in a.only.split(",")):
            continue
        try:
            count = int(pages.split()[0])
        except (ValueError, IndexError):
            count = 1
        pw = user_password(passwords)
        dpis = [72] + ([150] if path.startswith(HIGH_DPI_FOLDERS) else [])
        chosen = spread(count, a.pages)
        full = os.path.join(a.corpus, path)
        for dpi in dpis:
            for f in glob.glob(os.path.join(work, "*")):
                os.remove(f)
            cmd = [cli, "render", full, "-o", os.path.join(work, "o"), "--pages", ",".join(map(str, chosen)),
                   "--dpi", str(dpi), "--format", "ppm", "--threads", "1"]
            if pw:
                cmd += ["--password", pw]
            ours_rc = run(cmd)
            for p in chosen:
                ours = glob.glob(os.path.join(work, "o-*%d.ppm" % p))
                ours = [o for o in ours if int(os.path.basename(o)[2:-4]) == p]
                peers = []
                pop = os.path.join(work, "p%d" % p)
                args = ["pdftoppm", "-r", str(dpi), "-f", str(p), "-l", str(p), "-singlefile"]
                if pw:
                    args += ["-upw", pw]
                if run(args + [full, pop]) == 0 and os.path.exists(pop + ".ppm"):
                    peers.append(pop + ".ppm")
                mu = os.path.join(work, "m%d.ppm" % p)
                args = ["mutool", "draw", "-q", "-r", str(dpi), "-o", mu]
                if pw:
                    args += ["-p", pw]
                if run(args + [full, str(p)]) == 0 and os.path.exists(mu):
                    peers.append(mu)
                if not peers:
                    continue
                if not ours:
                    rows.append((1.0, 1.0, 255.0, path, p, dpi, "ours failed rc=%d" % ours_rc, None))
                    continue
                side = os.path.join(work, "side-%d.ppm" % p)
                out = subprocess.run([diff, ours[0]] + peers + ["--side", side], capture_output=True,
                                     text=True).stdout.split("\n")
                vals = [tuple(map(float, l.split())) for l in out if l.strip() and l[0].isdigit()]
                if not vals:
                    continue
                best = min(vals)
                names = ["pdftoppm" if "/p" in q else "mutool" for q in peers]
                detail = " ".join("%s=%.2f%%/%.2f%%/%.1f" % (n, v[0] * 100, v[1] * 100, v[2])
                                  for n, v in zip(names, vals))
                keep = os.path.join(a.out, "side", "%s-p%d-%d.ppm" % (path.replace("/", "_"), p, dpi))
                os.replace(side, keep)
                rows.append((best[0], best[1], best[2], path, p, dpi, detail, keep))
                print("  p%d %ddpi %s" % (p, dpi, detail), file=sys.stderr)
        print("%-60s pages %s" % (path, ",".join(map(str, chosen))), file=sys.stderr)

    rows.sort(key=lambda r: (-r[0], -r[2]))
    with open(os.path.join(a.out, "sweep.tsv"), "w") as f:
        f.write("share96\tshare32\tmean\tpath\tpage\tdpi\tdetail\n")
        for r in rows:
            f.write("%.4f\t%.4f\t%.2f\t%s\t%d\t%d\t%s\n" % (r[0] * 100, r[1] * 100, r[2], r[3], r[4], r[5], r[6]))
    # PNGs for the worst pages by either measure; the other side images go.
    worst = {r[7] for r in rows[:a.worst] if r[7]}
    worst |= {r[7] for r in sorted(rows, key=lambda r: -r[2])[:a.worst] if r[7]}
    for r in rows:
        if r[7] and os.path.exists(r[7]):
            if r[7] in worst:
                ppm_to_png(r[7], r[7][:-4] + ".png")
            os.remove(r[7])
    failing = sum(1 for r in rows if r[0] > 0.02)
    print("%d pages compared, %d above 2 %%; table in %s" % (len(rows), failing,
                                                                os.path.join(a.out, "sweep.tsv")))


if __name__ == "__main__":
    main()
