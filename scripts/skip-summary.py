#!/usr/bin/env python3
"""Says how many tests were skipped and why, grouped by reason, across build trees.

Reads what the last ctest run of each tree left in TREE/test-reports/: GoogleTest's report of each
test program (gtest/*.xml, cmake/QvTest.cmake) for the cases a program skipped, with the reason its
GTEST_SKIP gave, and ctest's own report (ctest.xml, from ctest --output-junit) for the tests ctest
counted as skipped as a whole (a runner script that ended with SKIP_RETURN_CODE), with the reason
their output gave. A tree without reports is named as such.

Usage: skip-summary.py TREE...   (prints the summary; exit 0 unless it cannot read a report)
"""
import collections
import os
import sys
import xml.etree.ElementTree as ET


def gtest_reason(message):
    """The reason of a GTEST_SKIP and the rows of a table it skipped in: the message without the
    file:line GoogleTest puts first, and the SCOPED_TRACE labels GoogleTest puts after it."""
    text, _, trace = (message or '').partition('Google Test trace:')
    lines = [line.strip() for line in text.splitlines()]
    if lines and ':' in lines[0] and lines[0].rsplit(':', 1)[1].isdigit():
        lines = lines[1:]
    reason = ' '.join(line for line in lines if line) or '(no reason given)'
    # Each trace line is "file:line: label".
    rows = [line.split(': ', 1)[1].strip() for line in trace.splitlines() if ': ' in line]
    return reason, rows


def ctest_reason(case):
    """The reason a test ctest skipped gave: its output's line that says SKIPPED, else its last."""
    out = [line.strip() for line in (case.findtext('system-out') or '').splitlines() if line.strip()]
    for line in out:
        if line.upper().startswith('SKIPPED'):
            return line.split(':', 1)[1].strip() if ':' in line else line
    if out:
        return out[-1]
    skipped = case.find('skipped')
    return (skipped.get('message') if skipped is not None else None) or '(no reason given)'


def skips_of(tree):
    """(reason, where) for every skip the reports of tree hold; None when it has no reports."""
    reports = os.path.join(tree, 'test-reports')
    gtest = os.path.join(reports, 'gtest')
    ctest = os.path.join(reports, 'ctest.xml')
    if not os.path.isdir(gtest) and not os.path.isfile(ctest):
        return None
    found = []
    if os.path.isdir(gtest):
        for name in sorted(os.listdir(gtest)):
            if not name.endswith('.xml'):
                continue
            test = name[:-len('.xml')]
            for case in ET.parse(os.path.join(gtest, name)).iter('testcase'):
                if case.get('result') != 'skipped':
                    continue
                skipped = case.find('skipped')
                reason, rows = gtest_reason(skipped.get('message') if skipped is not None else '')
                where = '%s %s.%s' % (test, case.get('classname'), case.get('name'))
                found.append((reason, where + ''.join(' (%s)' % row for row in rows)))
    if os.path.isfile(ctest):
        for case in ET.parse(ctest).iter('testcase'):
            if case.get('status') in ('notrun', 'disabled') and case.find('skipped') is not None:
                found.append((ctest_reason(case), '%s (whole test)' % case.get('name')))
    return found


def main():
    trees = sys.argv[1:]
    by_reason = collections.defaultdict(list)
    counts = []
    for order, tree in enumerate(trees):
        found = skips_of(tree)
        if found is None:
            counts.append('%s: no reports' % tree)
            continue
        counts.append('%s %d' % (tree, len(found)))
        for reason, where in found:
            by_reason[reason].append((order, '%s: %s' % (tree, where)))
    total = sum(len(w) for w in by_reason.values())
    print('Skipped: %d test%s (%s)' % (total, '' if total == 1 else 's', ', '.join(counts)))
    for reason, where in sorted(by_reason.items(), key=lambda item: (-len(item[1]), item[0])):
        print('  %3d  %s' % (len(where), reason))
        for _, w in sorted(where):
            print('         %s' % w)
    return 0


if __name__ == '__main__':
    sys.exit(main())
