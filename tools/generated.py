"""Writing a generator's files, or with --check comparing the bytes it would write with the
committed files: every difference is named with its first differing line, and finish() returns 1
when there was one, so a check fails loudly instead of rewriting.

    import generated                       # after sys.path.insert(0, <tools>)
    generated.start(args.check)
    generated.write(path, text)            # str (UTF-8) or bytes
    return generated.finish()
"""
import os
import sys

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
_check = False
_compared = []
_differ = []


def start(check):
    global _check
    _check = check
    _compared.clear()
    _differ.clear()


def first_difference(old, new):
    """'line N: committed ... / would write ...' for the first line where two byte strings part."""
    old_lines, new_lines = old.split(b'\n'), new.split(b'\n')
    for n, (a, b) in enumerate(zip(old_lines, new_lines), 1):
        if a != b:
            return (f'line {n}:\n    committed:   {a.decode("utf-8", "replace")}\n'
                    f'    would write: {b.decode("utf-8", "replace")}')
    n = min(len(old_lines), len(new_lines)) + 1
    return f'line {n}: the committed file has {len(old_lines)} lines, the generator writes {len(new_lines)}'


def write(path, text):
    data = text.encode('utf-8') if isinstance(text, str) else text
    name = os.path.relpath(path, TOP)
    if not _check:
        with open(path, 'wb') as f:
            f.write(data)
        print('wrote', name)
        return
    _compared.append(name)
    try:
        with open(path, 'rb') as f:
            old = f.read()
    except FileNotFoundError:
        _differ.append(name)
        print(f'check: {name} is not committed', file=sys.stderr)
        return
    if old != data:
        _differ.append(name)
        print(f'check: {name} differs from what the generator writes, first at {first_difference(old, data)}',
              file=sys.stderr)


def finish():
    if not _check:
        return 0
    if _differ:
        print(f'check: {len(_differ)} of {len(_compared)} generated files differ: {" ".join(_differ)}',
              file=sys.stderr)
        return 1
    print(f'check: {len(_compared)} generated files as committed: {" ".join(_compared)}')
    return 0
