#!/usr/bin/env python3
"""Builds the five preloaded font families from packaged fonts.

The families ship under their own names (<Name>-<WeightName>[Italic].ttf). Their faces
come from Debian's Lato (Latin, every weight with italics) and Noto Devanagari (Regular
and Bold); each copy gets the family name and weight class of the face it stands for,
so the toolkit and fontconfig list it under that family and weight.

usage: make_preloaded_fonts.py <lato dir> <noto dir> <output dir>
"""
import logging
import os
import sys

from fontTools.ttLib import TTFont

WEIGHTS = {100: "Thin", 200: "ExtraLight", 300: "Light", 400: "Regular", 500: "Medium",
           600: "SemiBold", 700: "Bold", 800: "ExtraBold", 900: "Black"}
LATO = {100: "Hairline", 200: "Thin", 300: "Light", 400: "Regular", 500: "Medium",
        600: "Semibold", 700: "Bold", 800: "Heavy", 900: "Black"}
FAMILIES = {
    "Poppins": ([100, 200, 300, 400, 500, 600, 700, 800, 900], "lato"),
    "Baloo2": ([400, 500, 600, 700, 800], "NotoSansDevanagari"),
    "Hind": ([300, 400, 500, 600, 700], "NotoSansDevanagari"),
    "Mukta": ([200, 300, 400, 500, 600, 700, 800], "NotoSansDevanagari"),
    "Tiro Devanagari Hindi": ([400], "NotoSerifDevanagari"),
}


def source(lato_dir, noto_dir, kind, weight, italic):
    if kind == "lato":
        name = LATO[weight]
        if italic:
            name = "Italic" if weight == 400 else name + "Italic"
        return os.path.join(lato_dir, "Lato-%s.ttf" % name)
    if italic:
        return None  # the Devanagari faces have no italics
    return os.path.join(noto_dir, "%s-%s.ttf" % (kind, "Bold" if weight >= 600 else "Regular"))


def rename(font, family, weight, italic):
    style = WEIGHTS[weight] + (" Italic" if italic else "")
    if style == "Regular Italic":
        style = "Italic"
    full = family + " " + style
    postscript = family.replace(" ", "") + "-" + style.replace(" ", "")
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (16, 17, 21, 22):
            names.removeNames(nameID=record.nameID)
    ribbi = ("Bold " if weight == 700 else "") + ("Italic" if italic else "")
    ribbi = ribbi.strip() or "Regular"
    for nid, value in ((1, family), (2, ribbi), (3, postscript),
                       (4, full), (6, postscript), (16, family), (17, style)):
        names.setName(value, nid, 3, 1, 0x409)
        names.setName(value, nid, 1, 0, 0)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (0b1 if italic else 0) | (0b1000000 if weight == 400 and not italic else 0)
    if weight >= 700:
        os2.fsSelection |= 0b100000
    font["head"].macStyle = (2 if italic else 0) | (1 if weight >= 700 else 0)


def main():
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    lato_dir, noto_dir, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    for family, (weights, kind) in FAMILIES.items():
        for weight in weights:
            for italic in (False, True):
                src = source(lato_dir, noto_dir, kind, weight, italic)
                if not src:
                    continue
                font = TTFont(src)
                rename(font, family, weight, italic)
                name = family.replace(" ", "")
                suffix = ("Italic" if weight == 400 else WEIGHTS[weight] + "Italic") if italic else WEIGHTS[weight]
                target = os.path.join(out_dir, "%s-%s.ttf" % (name, suffix))
                font.save(target + ".tmp")
                os.replace(target + ".tmp", target)
    with open(os.path.join(out_dir, ".stamp"), "w") as stamp:
        stamp.write("ok\n")


if __name__ == "__main__":
    main()
