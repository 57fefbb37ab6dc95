"""Checks that README.md and the pages under docs/ name only what exists:
repository paths in backquotes and `scripts/...` / `tests/...` names anywhere,
VELMORA_... options, test names and labels; and that every link reaches a
file, and a heading of it under GitHub's anchor rules.

Usage: check_docs.py <repository root>
Prints one line per fault and ends with 1, or ends with 0 when there is none.
"""

import glob
import os
import re
import sys

# Folders of the repository whose paths the pages may name; build/ is what a
# build makes, not the repository.
SOURCE_FOLDERS = ("bench", "cmake", "docs", "icons", "packaging", "scripts", "src", "tests", "ui")
# Where an option or a test can be defined.
DEFINING_FILES = ("CMakeLists.txt", "CMakePresets.json", "cmake/**/*", "scripts/**/*", "src/**/*",
                  "tests/**/CMakeLists.txt", "tests/**/*.cmake", "tests/**/*.py", "tests/**/*.sh",
                  "packaging/**/*")

CODE_SPAN = re.compile(r"`([^`\n]+)`")
NAMED_ANYWHERE = re.compile(r"(?<![\w/.\-\\])((?:scripts|tests)/[\w./*\-]*)")
OPTION = re.compile(r"(?:(?<=-D)|(?<!\w))VELMORA_[A-Z0-9_]*[A-Z0-9](?!\w)")
E2E_TESTS = re.compile(r"velmora_e2e_tests\(\s*\S+\s+(e2e_\w*)\s+([^)]*)\)")
TEST_NAME = re.compile(r"^(?:wine|e2e)(?:[._][\w.]*)?\*?$")
LINK = re.compile(r"!?\[(?:[^\]\n]|\n(?!\n))*?\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def pages(root):
    found = [os.path.join(root, "README.md")]
    found += sorted(glob.glob(os.path.join(root, "docs", "**", "*.md"), recursive=True))
    return [page for page in found if os.path.isfile(page)]


def prose_and_code(text):
    """The page's lines, each with whether it is in a code block (indented
    after a blank line, or fenced)."""
    lines, fenced, in_block, previous_blank = [], False, False, True
    for line in text.split("\n"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            lines.append((line, True))
            continue
        indented = line.startswith("    ") and line.strip() != ""
        if not fenced and indented and (previous_blank or in_block):
            in_block = True
        elif line.strip():
            in_block = False
        lines.append((line, fenced or in_block))
        previous_blank = line.strip() == ""
    return lines


def github_anchors(text):
    """The anchors GitHub gives the page's headings."""
    anchors, seen = set(), {}
    for line, code in prose_and_code(text):
        match = HEADING.match(line)
        if code or not match:
            continue
        title = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", match.group(2))
        slug = re.sub(r"[^\w\- ]", "", title.strip().lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        anchors.add(slug if count == 0 else f"{slug}-{count}")
    return anchors


def defining_text(root):
    texts = []
    for pattern in DEFINING_FILES:
        for path in glob.glob(os.path.join(root, pattern), recursive=True):
            if os.path.isfile(path) and "node_modules" not in path:
                try:
                    with open(path, encoding="utf-8") as file:
                        texts.append(file.read())
                except (UnicodeDecodeError, OSError):
                    pass
    return "\n".join(texts)


def test_labels(root):
    labels = set()
    for path in glob.glob(os.path.join(root, "tests", "**", "CMakeLists.txt"), recursive=True):
        with open(path, encoding="utf-8") as file:
            for match in re.finditer(r"\bLABELS\s+\"?([\w;]+)", file.read()):
                labels.update(match.group(1).split(";"))
    return labels


def path_exists(root, name):
    name = name.rstrip(".,;:)")
    if not name or "…" in name or "<" in name:
        return True
    return bool(glob.glob(os.path.join(root, name)))


def repository_path(token):
    first = token.split("/", 1)[0]
    return "/" in token and first in SOURCE_FOLDERS


def check(root):
    faults = []
    definitions = defining_text(root)
    tests_cmake = []
    for path in glob.glob(os.path.join(root, "tests", "**", "CMakeLists.txt"), recursive=True):
        with open(path, encoding="utf-8") as file:
            text = file.read()
        tests_cmake.append(text)
        # The end-to-end tests are named by a prefix and each test's name.
        for prefix, names in E2E_TESTS.findall(text):
            tests_cmake.extend(prefix + name for name in names.split())
    tests_cmake = "\n".join(tests_cmake)
    labels = test_labels(root)
    anchors_of = {}

    def anchors(page):
        if page not in anchors_of:
            with open(page, encoding="utf-8") as file:
                anchors_of[page] = github_anchors(file.read())
        return anchors_of[page]

    for page in pages(root):
        where = os.path.relpath(page, root)
        with open(page, encoding="utf-8") as file:
            text = file.read()
        lines = prose_and_code(text)
        for number, (line, code) in enumerate(lines, 1):
            def fault(message):
                faults.append(f"{where}:{number}: {message}")
            for name in NAMED_ANYWHERE.findall(line):
                if not path_exists(root, name):
                    fault(f"{name} does not exist")
            for option in set(OPTION.findall(line)):
                if option not in definitions:
                    fault(f"no source defines or reads {option}")
            if code:
                continue
            for span in CODE_SPAN.findall(line):
                for token in span.split():
                    if repository_path(token) and not token.startswith(("scripts/", "tests/")) \
                            and not path_exists(root, token):
                        fault(f"{token} does not exist")
                if TEST_NAME.match(span) and span.rstrip("*") not in tests_cmake:
                    fault(f"no test is named {span}")
            for label in re.findall(r"\blabel `(\w+)`", line) + re.findall(r"^#+ `(\w+)`", line):
                if label not in labels:
                    fault(f"no test carries the label {label}")
        prose = "\n".join(line if not code else "" for line, code in lines)
        for match in LINK.finditer(prose):
            target = match.group(1)
            number = prose.count("\n", 0, match.start(1)) + 1
            if re.match(r"^[a-z][a-z0-9+.\-]*:", target):
                continue  # https:, mailto: and the like: not the repository's
            path, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(linked):
                faults.append(f"{where}:{number}: the link {target} reaches no file")
            elif anchor and (not linked.endswith(".md") or anchor not in anchors(linked)):
                faults.append(f"{where}:{number}: the link {target} reaches no heading")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    faults = check(os.path.abspath(sys.argv[1]))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
