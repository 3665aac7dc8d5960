#!/usr/bin/python3
"""The lunar fixture's list of known differences against python3-lunardate, version by version:
what each release of the library (Debian 12's 0.2.0, Debian 13's 0.2.2, a later one) may show,
and what stops the generator. 77 when python3-lunardate is not installed (make_fixture imports it).

    /usr/bin/python3 tests/lunar_known.py SOURCE_DIR
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(top, "tools", "lunar"))
try:
    import make_fixture
except ImportError as error:
    print("SKIP: python3-lunardate is not installed (%s)" % error)
    sys.exit(77)

A = (1933, 6, False)
B = (1954, 11, False)
MENDED = (1956, 11, False)  # mended in 0.2.2
C = (1978, 8, False)
OTHER = (2001, 4, False)

# version, the differences found, the faults expected (a part of each message, in order), the
# keys the notes name.
CASES = [
    ("0.2.0", [A, B, MENDED, C], [], []),
    ("0.2.2", [A, B, C], [], [MENDED]),
    # In a version the list was made against, a known difference gone means the table changed.
    ("0.2.0", [A, B, C], ["(1956, 11, False) is known to differ in python3-lunardate 0.2.0"], []),
    ("0.2.2", [B, C], ["(1933, 6, False) is known to differ in python3-lunardate 0.2.2"], [MENDED]),
    # Mended, then back.
    ("0.2.2", [A, B, MENDED, C], ["(1956, 11, False) differs in python3-lunardate 0.2.2, which is known to have"], []),
    ("0.3", [A, B, MENDED, C], ["(1956, 11, False) differs in python3-lunardate 0.3, which is known"], []),
    # A later version that mends more: said, not a failure.
    ("0.3.1", [B], [], [A, MENDED, C]),
    ("0.10.0", [], [], [A, B, MENDED, C]),
    # Any new difference fails, in any version.
    ("0.2.0", [A, B, MENDED, C, OTHER], ["(2001, 4, False) differs and is not known"], []),
    ("0.3.1", [A, B, C, OTHER], ["(2001, 4, False) differs and is not known"], [MENDED]),
    # Before the one that mended it, the difference is expected.
    ("0.2.1", [A, B, MENDED, C], [], []),
]

failed = 0
for version, found, want_faults, want_notes in CASES:
    faults, notes = make_fixture.check_known(found, version)
    noted = [key for key in make_fixture.KNOWN if any(str(key) in note for note in notes)]
    ok = len(faults) == len(want_faults) and all(w in f for w, f in zip(want_faults, faults)) and \
        sorted(noted) == sorted(want_notes)
    if not ok:
        failed += 1
        print("FAIL: python3-lunardate %s finding %s: faults %s, notes %s; expected faults %s, notes on %s"
              % (version, found, faults, notes, want_faults, want_notes))
# The version of the installed library, as the generator reads it.
installed = make_fixture.lunardate_version()
if not make_fixture.version_key(installed) or make_fixture.version_key("0.2.10") <= make_fixture.version_key("0.2.9"):
    failed += 1
    print("FAIL: versions compare wrongly (installed %s)" % installed)
print("%d cases, %d failed; python3-lunardate %s installed" % (len(CASES), failed, installed))
sys.exit(1 if failed else 0)
