#!/usr/bin/env python3
"""scripts/check-layers on small trees made here: a tree that keeps the layers passes;
each kind of wrong include fails with its file and line named, also one against the
live studio's own order; the allow-list lets a listed include through."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

GOOD = {
    "app/utils/clamp.h": "#pragma once\n",
    "app/config/theme.h": '#include "app/utils/clamp.h"\n',
    "app/models/live/scene.h": '#include "app/config/theme.h"\n#include <QString>\n',
    "app/services/live/store.cpp": '#include "app/models/live/scene.h"\n#include "app/services/live/store.h"\n',
    "app/widgets/desk/knob.cpp": '#include "app/services/live/store.h"\n',
    "app/screens/live_studio/shell.cpp": '#include "app/widgets/desk/knob.h"\n#include "app/widgets/navigator.h"\n',
    "app/app_module.cpp": '#include "app/screens/live_studio/shell.h"\n',
    # the studio: its base, two areas in their order, the desk frame beside the screen
    "app/screens/live_studio/base/live_studio.h": '#include "app/widgets/desk/knob.h"\n',
    "app/screens/live_studio/texts/text_boxes.cpp": '#include "app/screens/live_studio/base/live_studio.h"\n',
    "app/screens/live_studio/canvas/layout.cpp":
        '#include "app/screens/live_studio/texts/text_boxes.h"\n#include "app/screens/live_studio/base/live_studio.h"\n',
    "app/screens/live_studio/desk/live_studio_desk.cpp":
        '#include "app/screens/live_studio/shell.h"\n#include "app/screens/live_studio/canvas/layout.h"\n',
    "native/live/engine/compose.cpp": '#include "engine/channel.h"\n#include <vector>\n',
    "engine/channel.h": "#pragma once\n",
    "platform/paths.h": "#pragma once\n",
}

# (file, text, what the report must name)
WRONG = [
    ("app/services/live/store.cpp", '#include "app/models/live/scene.h"\n#include "app/widgets/desk/knob.h"\n',
     "app/services/live/store.cpp:2"),
    ("app/models/live/scene.h", '  #  include "app/services/live/store.h"\n', "app/models/live/scene.h:1"),
    ("app/widgets/desk/knob.cpp", '#include "app/screens/live_studio/shell.h"\n', "app/widgets/desk/knob.cpp:1"),
    ("app/utils/clamp.h", '#pragma once\n#include "app/models/live/scene.h"\n', "app/utils/clamp.h:2"),
    ("app/screens/live_studio/shell.cpp", '#include "app/app_module.h"\n', "app/screens/live_studio/shell.cpp:1"),
    ("native/live/engine/compose.cpp", '#include <vector>\n#include "app/models/live/scene.h"\n',
     "native/live/engine/compose.cpp:2"),
    ("engine/channel.h", '#include <app/utils/clamp.h>\n', "engine/channel.h:1"),
    ("platform/paths.h", '#include "app/config/theme.h"\n', "platform/paths.h:1"),
    ("app/stray/thing.cpp", "int x;\n", "app/stray/thing.cpp"),
    # inside the studio: an area reaching up, the base reaching an area, an area reaching
    # the screen or the desk frame, a folder with no place in the order
    ("app/screens/live_studio/texts/text_boxes.cpp", '#include "app/screens/live_studio/canvas/layout.h"\n',
     "app/screens/live_studio/texts/text_boxes.cpp:1"),
    ("app/screens/live_studio/base/live_studio.h", '#pragma once\n#include "app/screens/live_studio/texts/text_boxes.h"\n',
     "app/screens/live_studio/base/live_studio.h:2"),
    ("app/screens/live_studio/canvas/layout.cpp", '#include "app/screens/live_studio/shell.h"\n',
     "app/screens/live_studio/canvas/layout.cpp:1"),
    ("app/screens/live_studio/canvas/layout.cpp", '#include "app/screens/live_studio/desk/live_studio_desk.h"\n',
     "app/screens/live_studio/canvas/layout.cpp:1"),
    ("app/screens/live_studio/stray/thing.cpp", "int x;\n", "app/screens/live_studio/stray/thing.cpp"),
]


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, GOOD)
        result = run(root)
        if result.returncode != 0:
            failures.append(f"a tree that keeps the layers failed:\n{result.stdout}{result.stderr}")

    for rel, text, named in WRONG:
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, GOOD)
            make_tree(root, {rel: text})
            result = run(root)
            lines = result.stdout.splitlines()
            if result.returncode == 0 or len(lines) != 1 or not lines[0].startswith(named):
                failures.append(f"{named}: status {result.returncode}, report:\n{result.stdout}{result.stderr}")

    with tempfile.TemporaryDirectory() as root:
        make_tree(root, GOOD)
        make_tree(root, {
            "app/models/live/scene.h": '#include "app/services/live/store.h"\n',
            "scripts/check-layers.allow":
                "# the scene keeps the store's header until ...\napp/models/live/scene.h app/services/live/store.h\n",
        })
        result = run(root)
        if result.returncode != 0:
            failures.append(f"an allowed include failed:\n{result.stdout}{result.stderr}")

    with tempfile.TemporaryDirectory() as root:
        make_tree(root, GOOD)
        make_tree(root, {
            "app/screens/live_studio/texts/text_boxes.cpp": '#include "app/screens/live_studio/canvas/layout.h"\n',
            "scripts/check-layers.allow":
                "# the text boxes keep the layout's header until ...\n"
                "app/screens/live_studio/texts/text_boxes.cpp app/screens/live_studio/canvas/layout.h\n",
        })
        result = run(root)
        if result.returncode != 0:
            failures.append(f"an allowed include in the studio failed:\n{result.stdout}{result.stderr}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
