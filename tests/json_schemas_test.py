#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every kind of JSON answer of the suite against its JSON Schema in
# share/tirandelle/schemas (Debian's python3-jsonschema): each schema is a
# sound draft 2020-12 schema, each answer of the commands below (run in
# order in a fresh table, with this build's programs) is valid against its
# kind's, and a document that breaks a schema is refused by it, so that the
# check is known to bite.
#   json_schemas_test.py SCHEMAS_DIR PROGRAMS_DIR
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

# (schema, command): every line the command prints is one answer.
RUNS = [
    ("lancer", "lancer --json --graine 5 3d6+2 4d6kh3 '10d10>=8f1' 4dF 3x1d20 '5d10!>=8' '1d20+5 # épée'"),
    ("lancer", "printf '2d20kh\\n4d6r1\\n' | lancer --json --graine 3"),
    ("lancer-loi", "lancer --stats --json 4d6kh3 1d4 '2d20kh1+3'"),
    ("combat", "combat --json"),
    ("armes", "armes --json"),
    ("attaque", "attaque --json"),
    ("combat", "combat --json --graine 7 A1 A2 3A3 n s 1m2+3 3-20 -2d6"),
    ("armes", "armes --json a15 s2 m"),
    ("attaque", "attaque --json --graine 4 'A/*' '3*4/13*5' 5/15 '14+/*'"),
    ("attaque", "printf '5/15\\n-A/*\\n' | attaque --json --graine 2"),
    ("combat", "combat --json"),
]


def main():
    schemas_dir, programs = sys.argv[1], os.path.abspath(sys.argv[2])
    schemas = {}
    for name in sorted(os.listdir(schemas_dir)):
        if name.endswith(".schema.json"):
            with open(os.path.join(schemas_dir, name), encoding="utf-8") as f:
                schema = json.load(f)
            jsonschema.Draft202012Validator.check_schema(schema)
            schemas[name[: -len(".schema.json")]] = jsonschema.Draft202012Validator(schema)
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory(prefix="json-schemas-") as home:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TIRANDELLE_DONNEES")}
        env.update(PATH=programs + os.pathsep + env.get("PATH", ""), HOME=home, LC_ALL="C.UTF-8",
                   TIRANDELLE_TABLE=os.path.join(home, "table"))
        for kind, command in RUNS:
            run = subprocess.run(["bash", "-c", command], env=env, cwd=home, input=b"", capture_output=True, timeout=60)
            lines = run.stdout.decode("utf-8").splitlines()
            if run.returncode != 0 or not lines:
                failures += 1
                print(f"$ {command}: status {run.returncode}, {len(lines)} lines\n{run.stderr.decode()}")
                continue
            for line in lines:
                checked += 1
                errors = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in
                          schemas[kind].iter_errors(json.loads(line))]
                if errors:
                    failures += 1
                    print(f"$ {command}\n{line}\nnot a {kind} answer:\n  " + "\n  ".join(errors))
    # The schemas bite: without its version, or with a field of the wrong
    # type, an answer is refused.
    for kind, document in [("combat", {"round": 1}), ("lancer", {"version": 2, "formule": "1d6"}),
                           ("attaque", {"version": 1, "attaques": [{"entree": 5}]})]:
        if schemas[kind].is_valid(document):
            failures += 1
            print(f"the {kind} schema takes {document}")
    kinds = {kind for kind, _ in RUNS}
    if kinds != set(schemas):
        failures += 1
        print(f"schemas without a run, or runs without a schema: {sorted(kinds ^ set(schemas))}")
    print(f"{checked} answers checked against {len(schemas)} schemas, {failures} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
