#!/usr/bin/env python3
"""Checks the manual's hand-written texts in tools/manual/text/ for what the writer's parser lets
through: for every help context of the page table and for first-start.md, the file exists, its
first line is "# " and the page's title, the five sections are there in order, 目的 and 開き方 hold
no entries and 開き方 only bullets, the inline marks are only {{NN}}, **...** and the references to
the program's facts ({{KIND:TARGET}}, {{typed:words|why}}; ManualFacts.h), each {{NN}} names a page
of the table, and no line ends in blanks. That each page names its window's buttons is
manual_pages_tests' check, which reads them from the windows themselves.

Usage: python3 tools/manual/check_texts.py   (exit status 1 when something is wrong)
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
PAGES = {int(c): t for c, t in re.findall(r'\{(\d+), "([^"]+)"\}', (HERE / "ManualPages.h").read_text(encoding="utf-8"))}
SECTIONS = ["目的", "開き方", "項目", "操作の手順", "メッセージ"]
KINDS = "len|title|items|item|first|menu|key|button|caption|range|tip|count"
# A {{ that opens no reference the writer reads: a page's number, a fact, a typed fact with why.
STRAY_BRACES = re.compile(r"\{\{(?!\d+\}\}|(?:" + KINDS + r"):[^{}]*\}\}|typed:[^{}|]+\|[^{}]+\}\})")


def check(name, context, text):
    faults = []
    lines = text.split("\n")
    if context is not None and lines[0] != "# " + PAGES[context]:
        faults.append(f"title {lines[0]!r}, the page table says {PAGES[context]!r}")
    if not lines[0].startswith("# "):
        faults.append("no title line")
    if [l[3:] for l in lines if l.startswith("## ")] != SECTIONS:
        faults.append("the sections are not " + ", ".join(SECTIONS))
    section = None
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            section = line[3:]
            continue
        if line.startswith("### ") and section in ("目的", "開き方"):
            faults.append(f"line {number}: a subheading in {section}")
        if section == "開き方" and line and not line.startswith("- "):
            faults.append(f"line {number}: not a bullet")
        for ref in re.findall(r"\{\{(\d+)\}\}", line):
            if int(ref) not in PAGES:
                faults.append(f"line {number}: {{{{{ref}}}}} is no page")
        if STRAY_BRACES.search(line) or line.count("**") % 2 or "`" in line or "](" in line:
            faults.append(f"line {number}: a mark the writer does not read")
        if line != line.rstrip():
            faults.append(f"line {number}: trailing blanks")
    return faults


def main():
    files = {f"{c:03d}.md": c for c in sorted(PAGES)}
    files["first-start.md"] = None
    bad = 0
    for name, context in files.items():
        path = HERE / "text" / name
        if not path.exists():
            print(f"{name}: missing")
            bad += 1
            continue
        for fault in check(name, context, path.read_text(encoding="utf-8")):
            print(f"{name}: {fault}")
            bad += 1
    print(f"{len(files)} files, {bad} faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
