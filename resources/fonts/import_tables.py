#!/usr/bin/env python3
"""Refreshes the data files of this folder from their public sources.

Run by hand, not by the build (the build reads the files it writes):
  - glyphlist.txt: the Adobe Glyph List (its own copyright header kept), as
    shipped in Debian's python3-fonttools package (fontTools/agl.py).
  - zapfdingbats.txt: the ITC Zapf Dingbats glyph names with their Unicode
    values, from the code positions of the ZapfDingbats AFM and the Unicode
    Dingbats assignments (U+2701.. for codes 0x21.., U+2761.. for 0xA1..,
    U+2768.. for 0x80.., with the characters Unicode placed elsewhere).
  - encodings/*.txt: "code name" lines. StandardEncoding from the encoded
    glyphs of the Helvetica-compatible AFM; Symbol and ZapfDingbats from the
    built-in encodings of their AFMs; WinAnsiEncoding from code page 1252
    with the Latin character set's glyph names; MacRomanEncoding from the
    Mac OS Roman names, less the glyphs outside the Latin character set.
  - afm/*.afm: code, width and name of every glyph of the fourteen standard
    fonts, from Debian's fonts-urw-base35 (metric-compatible with the
    published core fonts).
Usage: import_tables.py AGL_PY URW_AFM_DIR
"""
import ast
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

STANDARD14 = {
    "Courier": "NimbusMonoPS-Regular", "Courier-Bold": "NimbusMonoPS-Bold",
    "Courier-Oblique": "NimbusMonoPS-Italic", "Courier-BoldOblique": "NimbusMonoPS-BoldItalic",
    "Helvetica": "NimbusSans-Regular", "Helvetica-Bold": "NimbusSans-Bold",
    "Helvetica-Oblique": "NimbusSans-Italic", "Helvetica-BoldOblique": "NimbusSans-BoldItalic",
    "Times-Roman": "NimbusRoman-Regular", "Times-Bold": "NimbusRoman-Bold",
    "Times-Italic": "NimbusRoman-Italic", "Times-BoldItalic": "NimbusRoman-BoldItalic",
    "Symbol": "StandardSymbolsPS", "ZapfDingbats": "D050000L",
}


def read_afm(path):
    out = []
    for line in open(path, encoding="latin-1"):
        m = re.match(r"C (-?\d+) ; WX (\d+) ; N (\S+) ;", line)
        if m:
            out.append((int(m.group(1)), int(m.group(2)), m.group(3)))
    return out


def main(agl_py, urw):
    text = open(agl_py, encoding="utf-8").read()
    agl = text.split('_aglText = """\\\n', 1)[1].split('"""', 1)[0]
    with open(os.path.join(HERE, "glyphlist.txt"), "w", encoding="utf-8") as f:
        f.write(agl)
    agl_map = {}
    for line in agl.splitlines():
        if line and not line.startswith("#"):
            name, codes = line.split(";")
            agl_map.setdefault(name, codes)
    uni_to_name = {}
    for name, codes in agl_map.items():
        if " " not in codes:
            uni_to_name.setdefault(int(codes, 16), []).append(name)

    metrics = {}
    for std, urw_name in STANDARD14.items():
        glyphs = read_afm(os.path.join(urw, urw_name + ".afm"))
        # The published Times-Roman and Times-Bold metrics list .notdef; the others do not.
        glyphs = [g for g in glyphs if g[2] != ".notdef" or std in ("Times-Roman", "Times-Bold")]
        metrics[std] = glyphs
        with open(os.path.join(HERE, "afm", std + ".afm"), "w") as f:
            f.write("# %s widths (C code ; WX width ; N name), from %s.afm of fonts-urw-base35\n" % (std, urw_name))
            for code, wx, name in glyphs:
                f.write("C %d ; WX %d ; N %s ;\n" % (code, wx, name))

    def write_encoding(name, table):
        with open(os.path.join(HERE, "encodings", name + ".txt"), "w") as f:
            f.write("# %s: code glyph-name\n" % name)
            for code in sorted(table):
                f.write("%d %s\n" % (code, table[code]))

    standard = {c: n for c, w, n in metrics["Helvetica"] if c >= 0}
    write_encoding("StandardEncoding", standard)
    write_encoding("Symbol", {c: n for c, w, n in metrics["Symbol"] if c >= 0})
    zapf = {c: n for c, w, n in metrics["ZapfDingbats"] if c >= 0}
    write_encoding("ZapfDingbats", zapf)

    latin = set(n for c, w, n in metrics["Helvetica"])  # the Latin character set and its extras
    win = {}
    for code in range(32, 256):
        try:
            ch = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        names = [n for n in uni_to_name.get(ord(ch), []) if n in latin]
        if code == 0xA0:
            names = ["space"]
        elif code == 0xAD:
            names = ["hyphen"]
        if names:
            win[code] = sorted(names, key=len)[0] if ord(ch) != 0xB5 else "mu"
    write_encoding("WinAnsiEncoding", win)

    mac_py = os.path.join(os.path.dirname(agl_py), "encodings", "MacRoman.py")
    mac = ast.literal_eval(open(mac_py).read().split("=", 1)[1])
    macroman = {}
    for code, name in enumerate(mac):
        if code < 32 or code == 127:
            continue
        if name == "nbspace":
            name = "space"
        if name in latin and name not in ("notequal", "infinity", "lessequal", "greaterequal", "partialdiff",
                                          "summation", "product", "pi", "integral", "Omega", "radical",
                                          "approxequal", "Delta", "lozenge", "apple"):
            macroman[code] = name
    write_encoding("MacRomanEncoding", macroman)

    # Zapf Dingbats names: Unicode by code position.
    def dingbat(code):
        special = {0x25: 0x260E, 0x2A: 0x261B, 0x2B: 0x261E, 0x48: 0x2605, 0x6C: 0x25CF, 0x6E: 0x25A0,
                   0x73: 0x25B2, 0x74: 0x25BC, 0x75: 0x25C6, 0x77: 0x25D7, 0xA8: 0x2663, 0xA9: 0x2666,
                   0xAA: 0x2665, 0xAB: 0x2660, 0xD5: 0x2192, 0xD6: 0x2194, 0xD7: 0x2195}
        if code in special:
            return special[code]
        if 0xAC <= code <= 0xB5:
            return 0x2460 + code - 0xAC
        if 0x21 <= code <= 0x7E:
            return 0x2700 + code - 0x20
        if 0x80 <= code <= 0x8D:
            return 0x2768 + code - 0x80
        if 0xA1 <= code <= 0xFE:
            return 0x2760 + code - 0xA0
        return None
    with open(os.path.join(HERE, "zapfdingbats.txt"), "w") as f:
        f.write("# ITC Zapf Dingbats glyph names: name;Unicode\n")
        for code in sorted(zapf):
            u = dingbat(code)
            if u is not None and zapf[code] != "space":
                f.write("%s;%04X\n" % (zapf[code], u))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
