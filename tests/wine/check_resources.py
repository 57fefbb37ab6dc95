"""Reads the executable's identity back with icoutils, exiftool and objdump.

Usage: check_resources.py EXE ICONS_DIR MANIFEST
Checks: the resource list (icons 1-6, icon group 32512, version 1, manifest 1,
all in language 1033, nothing else); the icon group's six 32-bit images in
the order 16, 24, 32, 48, 64, 256, each the PNG of icons/ byte for byte; the
version information (fixed part, strings, translation 0x0000/0x04B0); the
manifest as in the repo; an x86-64 GUI-subsystem image with a 1 MiB stack
reservation whose debug symbols are velmora_desktop.pdb beside it.
Exit status 0 when all hold; otherwise each failed check is printed.
"""

import os
import re
import struct
import subprocess
import sys

exe, icons, manifest = sys.argv[1:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*args, binary=False):
    result = subprocess.run(args, check=True, capture_output=True)
    return result.stdout if binary else result.stdout.decode()


# Resources, their ids and languages.
listing = sorted(re.findall(r"--type=(\d+) --name=(\d+) --language=(\d+)", run("wrestool", "-l", exe)))
expected = sorted([("3", str(n), "1033") for n in range(1, 7)] +
                  [("14", "32512", "1033"), ("16", "1", "1033"), ("24", "1", "1033")])
check(listing == expected, f"resources: {listing}")

# The icon group, as icotool reads it, and each image's PNG.
group = run("wrestool", "-x", "--type=14", "--name=32512", exe, binary=True)
ico = os.path.join(os.path.dirname(os.path.abspath(exe)), "velmora-group-check.ico")
with open(ico, "wb") as out:
    out.write(group)
entries = re.findall(r"--width=(\d+) --height=(\d+) --bit-depth=(\d+)", run("icotool", "-l", ico))
os.remove(ico)
sizes = [16, 24, 32, 48, 64, 256]
check(entries == [(str(n), str(n), "32") for n in sizes], f"icon group entries: {entries}")
for number, size in enumerate(sizes, start=1):
    image = run("wrestool", "-x", "--raw", "--type=3", f"--name={number}", exe, binary=True)
    with open(os.path.join(icons, f"{size}x{size}.png"), "rb") as png:
        check(image == png.read(), f"RT_ICON {number} is not icons/{size}x{size}.png")

# Version information as exiftool reads it.
tags = dict(re.findall(r"^(\w+)\s*: (.*)$", run("exiftool", "-s", exe), re.M))
for tag, value in {
    "FileVersionNumber": "1.0.0.0", "ProductVersionNumber": "1.0.0.0", "FileFlagsMask": "0x003f",
    "FileFlags": "(none)", "FileOS": "Windows NT 32-bit", "ObjectFileType": "Executable application",
    "FileSubtype": "0", "LanguageCode": "Neutral", "CharacterSet": "Unicode", "CompanyName": "corvane",
    "FileDescription": "Velmora", "FileVersion": "1.0.0", "ProductName": "Velmora", "ProductVersion": "1.0.0",
    "OriginalFileName": "velmora-desktop.exe", "InternalName": "velmora-desktop",
    "MachineType": "AMD AMD64", "Subsystem": "Windows GUI",
}.items():
    check(tags.get(tag) == value, f"exiftool {tag}: {tags.get(tag)!r}, expected {value!r}")
check(bool(tags.get("LegalCopyright")), "exiftool LegalCopyright: missing")

# The fixed part and the translation, from the raw resource.
version = run("wrestool", "-x", "--raw", "--type=16", "--name=1", exe, binary=True)
fixed_at = version.find(struct.pack("<I", 0xFEEF04BD))
check(fixed_at > 0, "VS_FIXEDFILEINFO: missing")
if fixed_at > 0:
    fields = struct.unpack("<13I", version[fixed_at:fixed_at + 52])
    (_, _, file_ms, file_ls, product_ms, product_ls, mask, flags, os_code, file_type, subtype, _, _) = fields
    check((file_ms, file_ls, product_ms, product_ls) == (0x10000, 0, 0x10000, 0), "versions are not 1.0.0.0")
    check((mask, flags, os_code, file_type, subtype) == (0x3F, 0, 0x40004, 1, 0),
          f"fixed part: mask {mask:#x} flags {flags:#x} os {os_code:#x} type {file_type} subtype {subtype}")
translation = version.find("Translation\0".encode("utf-16-le"))
check(translation > 0, "VarFileInfo Translation: missing")
if translation > 0:
    value_at = (translation + 24 + 3) // 4 * 4
    check(version[value_at:value_at + 4] == struct.pack("<HH", 0x0000, 0x04B0),
          f"translation: {version[value_at:value_at + 4].hex()}")

# The manifest, byte for byte the repo's.
with open(manifest, "rb") as source:
    check(run("wrestool", "-x", "--raw", "--type=24", "--name=1", exe, binary=True) == source.read(),
          "manifest resource differs from the repo's file")

# The image: GUI subsystem, 1 MiB main-thread stack, its .pdb beside it.
headers = run("x86_64-w64-mingw32-objdump", "-p", exe)
check(re.search(r"^Subsystem\s+00000002", headers, re.M) is not None, "subsystem is not Windows GUI")
check(re.search(r"^SizeOfStackReserve\s+0*100000$", headers, re.M) is not None, "stack reservation is not 1 MiB")
pdb = re.search(r"format RSDS .* pdb (\S+)\)", headers)
check(pdb is not None and os.path.basename(pdb.group(1)) == "velmora_desktop.pdb", "CodeView record names no velmora_desktop.pdb")
pdb_file = os.path.join(os.path.dirname(exe), "velmora_desktop.pdb")
check(os.path.isfile(pdb_file) and os.path.getsize(pdb_file) > 0, "velmora_desktop.pdb missing beside the program")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failed" if failures else "resources, icon, version, manifest and image: as specified")
sys.exit(1 if failures else 0)
