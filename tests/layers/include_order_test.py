#!/usr/bin/env python3
"""The folder rule refuses each kind of edge outside its list.

Each case changes one thing in a scratch copy of the tree and expects the
check to fail naming it; the unchanged copy must pass, so a failure is the
change's and not the copy's.
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(sys.argv[1])
CHECK = ROOT / "scripts/lib/include-order"


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


def replace(path, old, new):
    p = pathlib.Path(path)
    body = p.read_text(encoding="utf-8")
    assert old in body, f"{old!r} not in {path}"
    p.write_text(body.replace(old, new, 1), encoding="utf-8")


# (what is added, how, the words the check must print)
CASES = [
    ("download includes app", lambda r: append(r / "src/download/BodyFile.cpp", '#include "app/Entry.h"\n'),
     "download may not include app"),
    ("utils includes ui", lambda r: append(r / "src/utils/CommandLine.cpp", '#include "ui/CMainWnd.h"\n'),
     "utils may not include ui"),
    ("platform includes analytics", lambda r: append(r / "src/platform/Accounts.cpp", '#  include <analytics/ZrEvents.h>\n'),
     "platform may not include analytics"),
    ("toolkit includes install", lambda r: append(r / "src/toolkit/button.cpp", '#include "install/Records.h"\n'),
     "toolkit may not include install"),
    ("download links the windows", lambda r: replace(r / "src/download/CMakeLists.txt", "LIBS lexivar_utils", "LIBS lexivar_utils\n lexivar_mainwnd"),
     "lexivar_download may not link lexivar_mainwnd"),
    ("a folder outside the list", lambda r: (r / "src/extra").mkdir(),
     "src/extra is not in the list"),
    ("a README row that says more", lambda r: replace(r / "README.md", "| `src/toolkit/` | the UI engine: controls, layouts, painter, event loop, skin archive | `platform`",
                                                      "| `src/toolkit/` | the UI engine: controls, layouts, painter, event loop, skin archive | `install`, `platform`"),
     "layout row of src/toolkit/"),
]


def scratch_copy(into):
    shutil.copytree(ROOT / "src", into / "src")
    shutil.copy(ROOT / "README.md", into / "README.md")


def run(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True, timeout=60)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        clean = pathlib.Path(tmp) / "clean"
        scratch_copy(clean)
        result = run(clean)
        if result.returncode != 0:
            failures.append(f"the unchanged tree fails: {result.stdout}")
        for name, change, expected in CASES:
            root = pathlib.Path(tmp) / name.replace(" ", "-")
            scratch_copy(root)
            change(root)
            result = run(root)
            if result.returncode != 1 or expected not in result.stdout:
                failures.append(f"{name}: status {result.returncode}, printed {result.stdout!r}, wanted {expected!r}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} refusals and the clean tree checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
