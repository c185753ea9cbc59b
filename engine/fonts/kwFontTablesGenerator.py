#!/usr/bin/env python3
"""Turns the data files of resources/fonts into a C++ source of constant
tables: the glyph lists, the five base encodings and the widths of the
fourteen standard fonts. Usage: kwFontTablesGenerator.py RESOURCES_DIR OUTPUT"""
import os
import re
import sys

ENCODINGS = ["StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding", "Symbol", "ZapfDingbats"]
FONTS = ["Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica", "Helvetica-Bold",
         "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold", "Times-BoldItalic",
         "Times-Italic", "Symbol", "ZapfDingbats"]


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def glyph_list(path):
    entries = {}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, codes = line.split(";", 1)
        if name in entries:
            continue
        units = []
        for code in codes.split():
            value = int(code, 16)
            if value > 0xFFFF:
                value -= 0x10000
                units += [0xD800 + (value >> 10), 0xDC00 + (value & 0x3FF)]
            else:
                units.append(value)
        entries[name] = units
    return sorted(entries.items(), key=lambda item: item[0].encode())


def emit_glyph_list(out, symbol, entries):
    out.append("const TkwGlyphNameEntry %s[] = {" % symbol)
    for name, units in entries:
        text = "".join("\\x%04X" % u for u in units)
        out.append('  {%s, u"%s"},' % (c_string(name), text))
    out.append("};")


def main(resources, output):
    out = ["// Generated from resources/fonts by kwFontTablesGenerator.py. Do not edit.",
           '#include "engine/fonts/kwPDFFontTables.h"', "", "namespace kw {", "namespace {"]
    agl = glyph_list(os.path.join(resources, "glyphlist.txt"))
    zapf = glyph_list(os.path.join(resources, "zapfdingbats.txt"))
    emit_glyph_list(out, "kAGL", agl)
    emit_glyph_list(out, "kZapf", zapf)
    for name in ENCODINGS:
        table = [None] * 256
        for line in open(os.path.join(resources, "encodings", name + ".txt")):
            if line.startswith("#") or not line.strip():
                continue
            code, glyph = line.split()
            code = int(code)
            if 0 <= code < 256:
                table[code] = glyph
        out.append("const char* const kEnc%s[256] = {" % name)
        out.append("  " + ", ".join(c_string(g) if g else "nullptr" for g in table))
        out.append("};")
    for index, font in enumerate(FONTS):
        widths = {}
        for line in open(os.path.join(resources, "afm", font + ".afm")):
            m = re.match(r"C (-?\d+) ; WX (\d+) ; N (\S+) ;", line)
            if m:
                widths.setdefault(m.group(3), int(m.group(2)))
        out.append("const TkwGlyphWidthEntry kWidths%d[] = {" % index)
        for glyph in sorted(widths, key=lambda n: n.encode()):
            out.append("  {%s, %d}," % (c_string(glyph), widths[glyph]))
        out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append("std::span<const TkwGlyphNameEntry> kwAdobeGlyphList() { return kAGL; }")
    out.append("std::span<const TkwGlyphNameEntry> kwZapfDingbatsGlyphList() { return kZapf; }")
    out.append("const char* const* kwBaseEncodingTable(TkwBaseEncoding AEncoding) {")
    out.append("  switch (AEncoding) {")
    for name in ENCODINGS:
        out.append("    case TkwBaseEncoding::%s: return kEnc%s;" % (name, name))
    out.append("  }")
    out.append("  return kEncStandardEncoding;")
    out.append("}")
    out.append("const char* kwStandardFontName(int AIndex) {")
    out.append("  static const char* const kNames[] = {%s};" % ", ".join(c_string(f) for f in FONTS))
    out.append("  return AIndex >= 0 && AIndex < kwStandardFontCount ? kNames[AIndex] : nullptr;")
    out.append("}")
    out.append("std::span<const TkwGlyphWidthEntry> kwStandardFontWidths(int AIndex) {")
    out.append("  switch (AIndex) {")
    for index in range(len(FONTS)):
        out.append("    case %d: return kWidths%d;" % (index, index))
    out.append("  }")
    out.append("  return {};")
    out.append("}")
    out.append("}  // namespace kw")
    text = "\n".join(out) + "\n"
    if not os.path.exists(output) or open(output).read() != text:
        with open(output, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
