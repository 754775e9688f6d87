#!/usr/bin/env python3
# Bibliant - personal reference manager.
# Runs clang-tidy over the given source files, skipping a file whose last check passed with the
# same inputs. The key of a file is made of everything its result can depend on: the clang-tidy
# version, the .clang-tidy file, the file's compile command, and the content of the file and of
# every header it includes (the header list comes from the build's dependency log, so the build
# must have run; system headers count by path, size and time). Passing checks are recorded under
# $XDG_CACHE_HOME/bibliant/tidy (~/.cache/bibliant/tidy); failures are never recorded, so they
# show again on the next run.
#
# Usage: scripts/tidy_cached.py BUILD_DIR FILE...   (JOBS sets how many run at once, default 2)
import hashlib
import json
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def cache_folder():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    folder = os.path.join(base, "bibliant", "tidy")
    os.makedirs(folder, exist_ok=True)
    return folder


def header_lists(build):
    """Maps each object file (relative to the build folder) to the files it was built from."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True,
                         check=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


class Hasher:
    def __init__(self, build):
        self.build = build
        self.memo = {}

    def file(self, path):
        full = path if os.path.isabs(path) else os.path.normpath(os.path.join(self.build, path))
        if full not in self.memo:
            try:
                if full.startswith("/usr/"):
                    st = os.stat(full)
                    self.memo[full] = f"{full}:{st.st_size}:{st.st_mtime_ns}"
                else:
                    with open(full, "rb") as f:
                        self.memo[full] = full + ":" + hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.memo[full] = full + ":missing"
        return self.memo[full]


# clang-tidy 22 (Debian 12 has it beside the default 14) checks only the code of the project, not
# the system headers it includes: several times faster on files that include Qt or GoogleTest.
TIDY = os.environ.get("CLANG_TIDY") or shutil.which("clang-tidy-22") or "clang-tidy"


def main():
    if len(sys.argv) < 2:
        print(__doc__ or "usage: tidy_cached.py BUILD_DIR FILE...", file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    files = [os.path.abspath(f) for f in sys.argv[2:]]
    root = os.getcwd()
    commands = {}
    with open(os.path.join(build, "compile_commands.json")) as f:
        for entry in json.load(f):
            commands[os.path.abspath(entry["file"])] = entry
    deps = header_lists(build)
    hasher = Hasher(build)
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        config = f.read()
    folder = cache_folder()

    def key_of(path):
        entry = commands[path]
        digest = hashlib.sha256()
        digest.update(version.encode())
        digest.update(config)
        digest.update(entry.get("command", " ".join(entry.get("arguments", []))).encode())
        output = entry.get("output")
        if output is None:
            command = entry.get("command", "")
            parts = command.split()
            output = parts[parts.index("-o") + 1] if "-o" in parts else None
        headers = deps.get(output) if output else None
        if headers is None:
            return None  # not built yet: no header list, so no trustworthy key
        digest.update(hasher.file(path).encode())
        for header in sorted(headers):
            digest.update(hasher.file(header).encode())
        return digest.hexdigest()

    todo, skipped = [], 0
    for path in files:
        if path not in commands:
            continue
        key = key_of(path)
        if key is not None and os.path.exists(os.path.join(folder, key)):
            skipped += 1
        else:
            todo.append((path, key))
    print(f"tidy: {len(todo)} file(s) to check, {skipped} unchanged since a passing check",
          flush=True)

    def check(item):
        path, key = item
        run = subprocess.run([TIDY, "-p", build, "--quiet", path], capture_output=True, text=True)
        if run.returncode == 0 and key is not None:
            open(os.path.join(folder, key), "w").close()
        return path, run.returncode, run.stdout

    failed = []
    with ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "2"))) as pool:
        for path, code, output in pool.map(check, todo):
            if code != 0:
                failed.append(os.path.relpath(path, root))
                sys.stdout.write(output)
                sys.stdout.flush()
    if failed:
        print("tidy: findings in " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
