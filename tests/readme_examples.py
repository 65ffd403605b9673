#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The README's examples, run as a reader would type them: every "$ command"
# line of a code block, in order, in one fresh table folder, with the
# programs of this build first on the PATH; each must print (standard
# output and error, as a terminal shows both) the lines that follow it in
# the block, up to the next "$ " line or the end of the block.  A line
# "..." stands for any lines, none included.
#   readme_examples.py README PROGRAMS_DIR
import os
import re
import subprocess
import sys
import tempfile


def examples(readme):
    """(line number, command, expected lines) for each "$ " line."""
    found = []
    in_block = False
    current = None
    for number, line in enumerate(open(readme, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if line.startswith("```"):
            in_block = not in_block
            current = None
            continue
        if not in_block:
            continue
        if line.startswith("$ "):
            current = (number, line[2:], [])
            found.append(current)
        elif current is not None:
            current[2].append(line)
    return found


def pattern(expected):
    parts = []
    for line in expected:
        parts.append(r"(?:[^\n]*\n)*?" if line == "..." else re.escape(line) + r"\n")
    return re.compile("".join(parts), re.DOTALL)


def main():
    readme, programs = sys.argv[1], os.path.abspath(sys.argv[2])
    found = examples(readme)
    if not found:
        print(f"{readme}: no example found")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory(prefix="readme-examples-") as home:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR")}
        env.update(PATH=programs + os.pathsep + env.get("PATH", ""), HOME=home, LC_ALL="C.UTF-8",
                   TIRANDELLE_TABLE=os.path.join(home, "table"), TERM="xterm")
        env.pop("TIRANDELLE_DONNEES", None)
        env.pop("XDG_DATA_HOME", None)
        for number, command, expected in found:
            try:
                run = subprocess.run(["bash", "-c", command], cwd=home, env=env, input=b"",
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
                out = run.stdout.decode("utf-8", errors="replace")
            except subprocess.TimeoutExpired:
                out = "(still running after 60 s)\n"
            if out and not out.endswith("\n"):
                out += "\n"
            if pattern(expected).fullmatch(out) is None:
                failures += 1
                print(f"README.md:{number}: $ {command}\n--- the README shows:\n" + "\n".join(expected) +
                      "\n--- it prints:\n" + out)
    print(f"{len(found)} examples, {failures} not as the README shows them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
