#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into tests/fuzz/corpus/<target>/.

Seeds are small (a few KB each) and made from ../shared/corpus (streams cut
out of its files with qpdf; fonts with mutool), the codec fixtures of
tests/codecs/data, and inputs built here. Saved crashes live beside them
(crash-*) and are never touched. Run again to refresh the seeds:
    tests/fuzz/make_seeds.py
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(os.path.dirname(ROOT), "shared", "corpus")
OUT = os.path.join(ROOT, "tests", "fuzz", "corpus")
MAX_SEED = 20 * 1024


def put(target, name, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    if len(data) > MAX_SEED:
        return
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def corpus(path):
    return os.path.join(CORPUS, path)


def streams(pdf):
    """(dictionary text, raw data) of each stream of a corpus file."""
    if not os.path.exists(pdf):
        return []
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "plain.pdf")
        subprocess.run(["qpdf", "--object-streams=disable", "--stream-data=preserve", "--decrypt", pdf, out],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(out):
            return []
        data = open(out, "rb").read()
    found = []
    for m in re.finditer(rb"\d+ 0 obj\s*(<<.*?>>)\s*stream\r?\n", data, re.S):
        length = re.search(rb"/Length (\d+)", m.group(1))
        if not length:
            continue
        start = m.end()
        found.append((m.group(1), data[start:start + int(length.group(1))]))
    return found


def filtered(pdf, name):
    return [(d, s) for d, s in streams(pdf) if re.search(rb"/" + name + rb"\b", d)]


def main():
    for folder in os.listdir(OUT) if os.path.isdir(OUT) else []:
        for f in os.listdir(os.path.join(OUT, folder)):
            if f.startswith("seed-"):
                os.remove(os.path.join(OUT, folder, f))

    # Object syntax and whole files.
    put("fuzz_object_parser", "objects", "1 0 obj << /A [1 2.5 -3 (a\\(b\\)) <414> /N#20x true null 4 0 R] "
        "/S (\\101\\n) >> endobj\n2 0 obj << /Length 5 >>\nstream\nhello\nendstream\nendobj\n[[[<<>>]]]")
    for name in ["malformed/compacted-syntax.pdf", "malformed/missing-endobj.pdf", "xref/broken/bad-xref-entry.pdf"]:
        if os.path.exists(corpus(name)):
            put("fuzz_object_parser", os.path.basename(name), open(corpus(name), "rb").read())
    whole = ["xref/broken/recover-xref-stream.pdf", "xref/hybrid-xref_msword-style.pdf",
             "malformed/broken-objstream.pdf", "malformed/circular-page-tree.pdf",
             "encryption/rc4-40_R3_40bit-key.pdf", "encryption/aes-256_R6_pdfminer.pdf",
             "fonts/type3-inside-type3_font.pdf", "fonts/opentype_embedded-font.pdf",
             "images/inline-image_reportlab.pdf", "text/actualtext-unicode.pdf",
             "annotations/link-appearances.pdf"]
    for name in whole:
        if os.path.exists(corpus(name)):
            data = open(corpus(name), "rb").read()
            for target in ["fuzz_document_open", "fuzz_render_page", "fuzz_text"]:
                put(target, os.path.basename(name), data)

    # Filters: parameter bytes first, then the data (see each target).
    text = b"BT /F1 12 Tf 72 712 Td (Hello, world) Tj ET\n" * 8
    put("fuzz_flate", "plain", bytes([0, 0, 0, 0, 0]) + zlib.compress(text))
    rows = b"".join(bytes([r % 5]) + bytes((r * 7 + c) & 255 for c in range(12)) for r in range(16))
    put("fuzz_flate", "png-rgb", bytes([7, 3, 3, 4, 0]) + zlib.compress(rows))
    put("fuzz_flate", "tiff", bytes([1, 1, 3, 12, 0]) + zlib.compress(bytes(range(256)) * 4))
    for d, s in filtered(corpus("images/png-predictors-16bpc_12p.pdf"), b"FlateDecode")[:2]:
        put("fuzz_flate", "png16-%d" % len(s), bytes([7, 3, 4, 16, 0]) + s)
    for i, (d, s) in enumerate(filtered(corpus("images/filter-lzw.pdf"), b"LZWDecode")[:2]):
        put("fuzz_lzw", "corpus-%d" % i, bytes([1]) + s)
    put("fuzz_ascii85", "a85", b"\0" + base64.a85encode(text) + b"~>")
    put("fuzz_ascii85", "hex", b"\1" + text.hex().encode() + b">")
    put("fuzz_runlength", "runs", bytes([3]) + b"abcd" + bytes([253, ord("x")]) + bytes([0, 1, 128]))
    for i, (d, s) in enumerate(filtered(corpus("images/filters-lzw-runlength-flate-dct.pdf"), b"RunLengthDecode")[:1]):
        put("fuzz_runlength", "corpus-%d" % i, s)
    for name in ["images/ccitt-g3-1d-2d-g4.pdf", "images/filter-ccitt-imagemagick.pdf",
                 "images/ccitt-g4_kodak-capture.pdf"]:
        for i, (d, s) in enumerate(filtered(corpus(name), b"CCITTFaxDecode")[:3]):
            k = re.search(rb"/K (-?\d+)", d)
            k = int(k.group(1)) if k else 0
            columns = re.search(rb"/Columns (\d+)", d)
            columns = int(columns.group(1)) if columns else 1728
            kind = {0: 0, -1: 1}.get(k, 2)
            columns -= 1
            put("fuzz_ccitt", "%s-%d" % (os.path.basename(name), i),
                bytes([kind, columns & 255, (columns >> 8) & 255, 0, 4]) + s)

    # Codecs.
    data_dir = os.path.join(ROOT, "tests", "codecs", "data")
    for f in ["generic-template0.jb2", "huffman-symbols-text.jb2"]:
        put("fuzz_jbig2", f, open(os.path.join(data_dir, f), "rb").read())
    put("fuzz_jbig2", "globals-strips", open(os.path.join(data_dir, "globals-strips.glob"), "rb").read() +
        b"%%GLOBALS" + open(os.path.join(data_dir, "globals-strips.jb2"), "rb").read())
    for name in ["images/jpx-raw-codestream-gray.pdf", "images/jpx-smaskindata.pdf", "images/jpx-indexed-colorspace.pdf"]:
        for i, (d, s) in enumerate(filtered(corpus(name), b"JPXDecode")[:1]):
            put("fuzz_jpx", os.path.basename(name), s)
    if shutil.which("opj_compress"):
        with tempfile.TemporaryDirectory() as tmp:
            pgm = os.path.join(tmp, "a.pgm")
            with open(pgm, "wb") as f:
                f.write(b"P5\n24 16\n255\n" + bytes((x * 10 + y * 3) & 255 for y in range(16) for x in range(24)))
            for options, name in [(["-n", "3"], "lossless.j2k"), (["-r", "20", "-t", "8,8", "-p", "RPCL"], "tiles.jp2"),
                                  (["-I", "-n", "2", "-b", "4,4"], "irreversible.j2k")]:
                out = os.path.join(tmp, name)
                subprocess.run(["opj_compress", "-i", pgm, "-o", out] + options,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if os.path.exists(out):
                    put("fuzz_jpx", name, open(out, "rb").read())

    # Images: the dictionary, "stream" and a line end, then the data.
    put("fuzz_image", "gray8", b"<< /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>stream\n" +
        bytes(range(0, 256, 32)))
    put("fuzz_image", "indexed-flate", b"<< /Width 3 /Height 3 /ColorSpace [/Indexed /DeviceRGB 1 <ff000000ff00>] "
        b"/BitsPerComponent 1 /Filter /FlateDecode /Decode [1 0] >>stream\n" + zlib.compress(b"\xa0\x40\xe0"))
    put("fuzz_image", "mask", b"<< /Width 8 /Height 2 /ImageMask true /Decode [1 0] >>stream\n\x0f\xf0")
    put("fuzz_image", "smask", b"<< /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask << "
        b"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >> /Matte [0 0 0] >>stream\n\xff\0\0\0\xff\0")
    put("fuzz_image", "lab-16", b"<< /Width 1 /Height 1 /ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] /Range "
        b"[-100 100 -100 100] >>] /BitsPerComponent 16 >>stream\n\x80\0\x10\0\xf0\0")
    put("fuzz_image", "colorkey", b"<< /Width 2 /Height 2 /ColorSpace /DeviceCMYK /BitsPerComponent 4 /Mask [0 3 0 15 "
        b"0 15 0 15] >>stream\n\x12\x34\x56\x78")
    for name, filt in [("images/dct-cmyk-adobe-inverted.pdf", b"DCTDecode"), ("images/ccitt-g4-indexed.pdf", b"CCITTFaxDecode"),
                       ("images/jbig2-symbol-huffman-no-globals.pdf", b"JBIG2Decode")]:
        for d, s in filtered(corpus(name), filt)[:1]:
            d = re.sub(rb"/Length \d+", b"", d)
            put("fuzz_image", os.path.basename(name), d + b"stream\n" + s)

    # Content streams.
    put("fuzz_content_stream", "operators",
        "q 1 0 0 1 10 10 cm 0.5 g 0 0 20 20 re f Q BT /F1 12 Tf 5 50 Td (Hi) Tj [(A) -200 (B)] TJ ET "
        "/G1 gs /Im1 Do /Fm1 Do /Sh1 sh /Pattern cs /P1 scn 0 0 50 50 re f /CS1 cs 1 sc 10 10 m 20 30 40 10 60 20 c S "
        "BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\x40\x80\xff EI /OC /X BDC EMC [2 1] 0 d 3 w 1 J 1 j 4 M")
    for name in ["text/actualtext-unicode.pdf", "annotations/link-appearances.pdf"]:
        if not os.path.isfile(corpus(name)):
            continue
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "q.pdf")
            subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "--decrypt", corpus(name), out],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if os.path.exists(out):
                data = open(out, "rb").read()
                for i, m in enumerate(re.finditer(rb"%% Contents for page \d+\n\d+ 0 obj\n<<.*?>>\nstream\n(.*?)endstream",
                                                  data, re.S)):
                    put("fuzz_content_stream", "%s-%d" % (os.path.basename(name), i), m.group(1))

    # CMaps.
    put("fuzz_cmap", "tounicode",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "2 beginbfchar <01> <0066006C> <41> <D835DC00> endbfchar\n"
        "2 beginbfrange <42> <44> <0062> <50> <51> [<0070> <0071>] endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end")
    put("fuzz_cmap", "cid",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /C def\n"
        "2 begincodespacerange <00> <80> <8140> <FEFE> endcodespacerange\n"
        "1 begincidrange <20> <7e> 1 endcidrange 1 begincidrange <8140> <817e> 633 endcidrange\n"
        "1 begincidchar <8150> 900 endcidchar /Identity-H usecmap\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end")
    for path in ["/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-V", "/usr/share/poppler/cMap/Adobe-GB1/GB-EUC-H"]:
        if os.path.exists(path):
            put("fuzz_cmap", os.path.basename(path), open(path, "rb").read())

    # The security handler: Encrypt dictionaries of the corpus, the ID and some data.
    for name in ["encryption/rc4-40_R3_40bit-key.pdf", "encryption/aes-256_R6_pdfminer.pdf",
                 "encryption/aes-128_R4_pdfium.pdf", "encryption/rc4-40_R2_nonascii-password.pdf",
                 "encryption/nontrivial-crypt-filter.pdf"]:
        if not os.path.exists(corpus(name)):
            continue
        raw = open(corpus(name), "rb").read()
        encrypt = re.search(rb"/Encrypt\s+(\d+)\s+0\s+R", raw)
        ident = re.search(rb"/ID\s*\[\s*<([0-9a-fA-F]*)>", raw)
        if not encrypt or not ident:
            continue
        body = re.search(rb"(?<!\d)" + encrypt.group(1) + rb"\s+0\s+obj(.*?)endobj", raw, re.S)
        if not body:
            continue
        dictionary = body.group(1).strip()
        put("fuzz_security", os.path.basename(name), dictionary + b"%%ID" + bytes.fromhex(ident.group(1).decode()) +
            b"%%DATA" + bytes(range(48)))

    # Font programs: embedded fonts of the corpus.
    with tempfile.TemporaryDirectory() as tmp:
        for name in ["fonts/opentype_embedded-font.pdf", "fonts/cid-cff_cidfonttype0c_text-clip.pdf",
                     "fonts/truetype-no-tounicode.pdf", "fonts/type1c-cff_fontfile3.pdf",
                     "fonts/type1-fontfile_pdflatex.pdf", "fonts/mmtype1.pdf"]:
            if not os.path.exists(corpus(name)) or not shutil.which("mutool"):
                continue
            folder = os.path.join(tmp, os.path.basename(name))
            os.makedirs(folder)
            subprocess.run(["mutool", "extract", corpus(name)], cwd=folder,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for f in sorted(os.listdir(folder)):
                data = open(os.path.join(folder, f), "rb").read()
                target = {".ttf": "fuzz_truetype", ".otf": "fuzz_truetype", ".cff": "fuzz_cff", ".cid": "fuzz_cff",
                          ".pfa": "fuzz_type1"}.get(os.path.splitext(f)[1])
                if target:
                    put(target, os.path.basename(name) + "-" + f, data)
                if f.endswith(".otf"):
                    put("fuzz_cff", os.path.basename(name) + "-" + f, data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
