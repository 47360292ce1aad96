#!/usr/bin/env python3
"""Checks that the includes follow the layering of the source tree.

  The programs' logic (ansi/, viewer/, browser/, logoshow/) reaches the
  machine only through platform/: it includes nothing from platform/emulated/
  or frontend/, and no SDL, AdPlug, libarchive or POSIX header.

  A device folder of the emulated PC (platform/emulated/<kind>/) knows
  nothing of the machine that wires it: it includes no header of the
  platform/emulated root (emulated_pc.h, machine.h, frame_host.h, ...).

  scripts/check-layering.py [ROOT]   check the tree at ROOT (default: the
                                     tree this script is in); exit 1 with a
                                     line per include that breaks a rule
  scripts/check-layering.py --self-test
                                     check that every rule catches what it
                                     is meant to, on a tree of its own
"""

import os
import posixpath
import re
import sys
import tempfile

LOGIC_FOLDERS = ("ansi", "viewer", "browser", "logoshow")
EMULATED = "platform/emulated"
SOURCE_ENDINGS = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp")

# POSIX and Linux headers, which the logic never needs: a DOS program has
# none of them. Folders end in "/".
POSIX_HEADERS = {
    "aio.h", "arpa/", "cpio.h", "dirent.h", "dlfcn.h", "err.h", "fcntl.h", "fmtmsg.h", "fnmatch.h", "ftw.h",
    "glob.h", "grp.h", "iconv.h", "langinfo.h", "libgen.h", "linux/", "monetary.h", "mqueue.h", "ndbm.h",
    "net/", "netdb.h", "netinet/", "nl_types.h", "poll.h", "pthread.h", "pwd.h", "regex.h", "sched.h",
    "search.h", "semaphore.h", "signal.h", "spawn.h", "strings.h", "stropts.h", "sys/", "syslog.h", "tar.h",
    "termios.h", "ulimit.h", "unistd.h", "utime.h", "utmpx.h", "wordexp.h",
}
# AdPlug's and its binio library's headers, by the names they are included by.
ADPLUG_HEADERS = {
    "adplug/", "libbinio/", "adplug.h", "binfile.h", "binio.h", "emuopl.h", "fprovide.h", "hsc.h", "opl.h",
    "player.h", "players.h", "silentopl.h", "surroundopl.h", "kemuopl.h", "nukedopl.h", "database.h",
}
LIBARCHIVE_HEADERS = {"archive.h", "archive_entry.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
HAS_INCLUDE = re.compile(r'__has_include\s*\(\s*([<"])([^>"]+)[>"]\s*\)')


def matches(header, names):
    return any(header.startswith(name) if name.endswith("/") else header == name for name in names)


def resolve(root, source, delimiter, header):
    """The repository path a quoted include names, when it names one."""
    if delimiter == '"':
        beside = posixpath.normpath(posixpath.join(posixpath.dirname(source), header))
        if os.path.isfile(os.path.join(root, beside)):
            return beside
    return posixpath.normpath(header)


def logic_rule(path, header):
    """Why `header` is not for the logic, or None."""
    if path.startswith(EMULATED + "/") or path == EMULATED:
        return "the logic reaches the emulated PC only through platform/pc.h"
    if path.startswith("frontend/"):
        return "the front ends are beside the platform and never included by the logic"
    if header.startswith("SDL") or header.startswith("SDL2/"):
        return "SDL is the front ends' own"
    if matches(header, ADPLUG_HEADERS):
        return "AdPlug is the emulated music kit's own"
    if matches(header, LIBARCHIVE_HEADERS):
        return "libarchive is the emulated DOS's own"
    if matches(header, POSIX_HEADERS):
        return "a POSIX header: the logic is a DOS program and asks the platform for what it needs"
    return None


def device_rule(path):
    """Why a device folder may not include `path`, or None."""
    if path.startswith(EMULATED + "/") and "/" not in path[len(EMULATED) + 1 :]:
        return "a device folder knows nothing of the machine at the platform/emulated root that wires it"
    return None


def source_files(root, folder):
    found = []
    for directory, folders, files in os.walk(os.path.join(root, folder)):
        folders.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                found.append(os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/"))
    return found


def includes(root, source):
    with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            found = INCLUDE.match(line)
            if found:
                yield number, found.group(1), found.group(2)
            for found in HAS_INCLUDE.finditer(line):
                yield number, found.group(1), found.group(2)


def shown(delimiter, header):
    return f"<{header}>" if delimiter == "<" else f'"{header}"'


def check(root):
    """The broken rules of the tree at `root`, one line each."""
    problems = []
    for folder in LOGIC_FOLDERS:
        files = source_files(root, folder)
        if not files:
            problems.append(f"{folder}/: no source files found; the check would pass without looking at anything")
        for source in files:
            for number, delimiter, header in includes(root, source):
                why = logic_rule(resolve(root, source, delimiter, header), header)
                if why:
                    problems.append(f"{source}:{number}: includes {shown(delimiter, header)}: {why}")
    emulated = os.path.join(root, EMULATED)
    kinds = sorted(e for e in os.listdir(emulated) if os.path.isdir(os.path.join(emulated, e))) if os.path.isdir(
        emulated) else []
    if not kinds:
        problems.append(f"{EMULATED}/: no device folders found; the check would pass without looking at anything")
    for kind in kinds:
        for source in source_files(root, f"{EMULATED}/{kind}"):
            for number, delimiter, header in includes(root, source):
                why = device_rule(resolve(root, source, delimiter, header))
                if why:
                    problems.append(f"{source}:{number}: includes {shown(delimiter, header)}: {why}")
    return problems


def self_test():
    """Every rule on a small tree: the lines that break one are each reported, the others are not."""
    good = {
        "ansi/canvas.cpp": '#include "ansi/canvas.h"\n#include "platform/pc.h"\n#include <vector>\n',
        "ansi/canvas.h": "#pragma once\n#include <cstdint>\n",
        "viewer/ok.cpp": '#include "platform/emulated_notes.txt"\n#include <signal_graph.h>\n',
        "browser/ok.cpp": '#include "browser/ok.h"\n// #include <unistd.h> in a comment line is not an include\n',
        "browser/ok.h": "#pragma once\n",
        "logoshow/ok.cpp": "#include <cstdio>\n#include <string>\n",
        "platform/emulated/machine.h": "#pragma once\n",
        "platform/emulated/emulated_pc.cpp": '#include "platform/emulated/machine.h"\n',
        "platform/emulated/vga/crtc.cpp": '#include "platform/emulated/vga/crtc.h"\n#include "platform/pc.h"\n',
        "platform/emulated/vga/crtc.h": "#pragma once\n",
        "platform/emulated/pc/pit.cpp": '#include "platform/emulated/vga/crtc.h"\n#include <unistd.h>\n',
    }
    bad = {
        "ansi/bad.cpp": ['#include "platform/emulated/emulated_pc.h"', "#include <unistd.h>", "#include <sys/stat.h>"],
        "viewer/bad.cpp": ['#include "frontend/options.h"', "#include <SDL.h>", "#  include <SDL2/SDL_video.h>"],
        "browser/bad.h": ["#include <adplug/adplug.h>", "#include <archive.h>", "#include <archive_entry.h>"],
        "logoshow/bad.cpp": ["#include <pthread.h>", "#include <dirent.h>", "#if __has_include(<termios.h>)",
                             "#include <dlfcn.h>", "#include <fcntl.h>", "#include <signal.h>"],
        "viewer/deep/relative.cpp": ['#include "../../platform/emulated/vga/crtc.h"'],
        "platform/emulated/vga/bad.cpp": ['#include "platform/emulated/machine.h"', '#include "../machine.h"'],
        "platform/emulated/dos/inner/bad.h": ['#include "platform/emulated/frame_host.h"'],
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in good.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        for path, lines in bad.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write("#pragma once\n" + "\n".join(lines) + "\n")
        reported = check(root)
        expected = [f"{path}:{i + 2}:" for path, lines in bad.items() for i in range(len(lines))]
        missed = [e for e in expected if not any(r.startswith(e) for r in reported)]
        extra = [r for r in reported if not any(r.startswith(e) for e in expected)]
        for line in missed:
            print(f"layering self-test: not reported: {line} (the include at that line breaks a rule)")
        for line in extra:
            print(f"layering self-test: reported but allowed: {line}")
        if missed or extra:
            return 1
        print(f"layering self-test: {len(expected)} broken includes reported, none of the allowed ones")
        return 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) > 1 or (arguments and arguments[0].startswith("-")):
        print(__doc__)
        return 2
    root = arguments[0] if arguments else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for line in problems:
        print(f"layering: {line}")
    if problems:
        print(f"layering: {len(problems)} include(s) break the layering (rules: scripts/check-layering.py)")
        return 1
    print("layering: every include follows the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
