#!/usr/bin/env python3
"""Refuses an include that runs up a floor.

Every folder of the tree stands on one floor, listed below from the bottom up (the README's map of
the tree is this list). A file may include a file of its own folder or of a folder on a lower floor,
never one above it; folders that share a number share a floor and may include each other (the
platform's rooms, the outside stand-ins). Includes name their folder from the root
("app/books/DBInfo.h"): a bare name of a file of the tree is refused, since the build puts only the
root on the include path.

Usage: check-floors.py ROOT   (exit 1 and one line per fault when an include runs up a floor)
"""
import os
import re
import sys

# folder (longest match wins) -> floor. Whole numbers are the floors of the README; the fraction
# orders the libraries of one floor.
FLOORS = {
    # 1. The platform: our stand-ins for the system, the search library, the outside stand-ins.
    'platform/text': 1.0, 'platform/process': 1.0, 'platform/tempfiles': 1.0, 'searchlib/include': 1.0,
    'platform': 1.1, 'platform/stream': 1.1, 'platform/table': 1.1, 'platform/draw': 1.1,
    'platform/printer': 1.1, 'searchlib': 1.1,
    'platform/testing': 1.2,
    'outside': 1.5,
    # 2. The program's ground.
    'app/bookdata': 2.0, 'dictionaries/records': 2.0,
    'app/shared': 2.1, 'app/settings': 2.1,
    'app/update': 2.2,
    # 3. What builds on the ground alone.
    'printmodel': 3.0, 'entry/saving': 3.0, 'search/conditions': 3.0,
    'printdialogs/paper': 3.1, 'dataexchange/textmodel': 3.1,
    'printdialogs/core': 3.2,
    'editors/document': 3.3,
    # 4. The program's core: the list window, its tools and the windows round it.
    'app/widgets': 4.0,
    'app/books': 4.1,
    'app/install': 4.2,
    'app/listwindow': 4.3,
    'app/help': 4.4, 'app/listtools': 4.4, 'app/settingsdialog': 4.4, 'app/news': 4.4,
    'app/startup': 4.5,
    # 5. The map links, and the entry editor over them.
    'maplinks': 5.0,
    'entry': 5.1,
    # 6. The subsystems over the entry editor.
    'dictionaries': 6.0, 'printdialogs': 6.0,
    'search': 6.1, 'dataexchange': 6.1,
    'editors': 6.2,
    'editors/testing': 6.3,
    # 7. The program.
    'program': 7.0,
    # 8. Sample data and the manual, which the program's build runs; over them the tests, benchmarks
    # and fuzz targets, which share their helpers: each may include anything below.
    'tools': 8.0, 'cmake': 8.0, 'tests': 8.1, 'bench': 8.1, 'fuzz': 8.1,
}

SOURCE = re.compile(r'\.(h|hpp|cpp|c|inc)$')
# Quoted or in angle brackets: the root is on the include path, so <app/books/DBInfo.h> reaches a file
# of the tree as surely as "app/books/DBInfo.h" does.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)


def folder_of(path):
    parts = path.split('/')[:-1]
    for n in range(len(parts), 0, -1):
        key = '/'.join(parts[:n])
        if key in FLOORS:
            return key
    return None


def floor_key(path):
    """The folder that counts for a file (its longest mapped folder) and that folder's floor."""
    mapped = folder_of(path)
    return mapped, FLOORS.get(mapped)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    files = set()
    for top, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(('.', 'build'))]
        for n in names:
            if SOURCE.search(n):
                files.add(os.path.relpath(os.path.join(top, n), root).replace(os.sep, '/'))
    names = {f.rsplit('/', 1)[-1] for f in files}
    faults = []
    for f in sorted(files):
        here, floor = floor_key(f)
        if floor is None:
            faults.append(f'{f}: its folder has no floor: add it to scripts/check-floors.py and the README')
            continue
        with open(os.path.join(root, f), encoding='utf-8', errors='replace') as text:
            body = text.read()
        for m in INCLUDE.finditer(body):
            inc = m.group(1) or m.group(2)
            where = f'{f}:{body.count(chr(10), 0, m.start()) + 1}'
            if inc not in files:
                if m.group(2):
                    continue  # a system or library header
                # Files the build writes (the codec's table, the icon's pixels, Qt's .moc) have a bare
                # name that no source file has.
                if '/' in inc or inc in names:
                    faults.append(f'{where}: "{inc}" is not named from the root of the tree')
                continue
            there, target = floor_key(inc)
            if there != here and target > floor:
                faults.append(f'{where}: "{inc}" runs up a floor ({here} {floor} -> {there} {target})')
    for fault in faults:
        print(fault)
    if faults:
        print(f'check-floors: {len(faults)} include(s) against the floors of the tree', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
