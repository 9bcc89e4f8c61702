#!/usr/bin/env python3
"""Packs the Windows release folder into its zip with nothing of the build machine's in it: files
in name order, each with the one given date, fixed permission bits and no extra fields (a packer
that stores access and change times gives different bytes on every build).

Usage: pack_zip.py ZIP FOLDER "YYYY-MM-DD HH:MM:SS" """
import os
import stat
import sys
import zipfile

out, folder, date = sys.argv[1:4]
when = tuple(int(n) for n in date.replace("-", " ").replace(":", " ").split())
root = os.path.dirname(os.path.abspath(folder))
names = []
for parent, dirs, files in os.walk(folder):
    names.extend(os.path.relpath(os.path.join(parent, f), root) for f in files)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in sorted(names):
        path = os.path.join(root, name)
        entry = zipfile.ZipInfo(name.replace(os.sep, "/"), when)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3  # permission bits as on Unix, whatever the build's umask
        mode = 0o755 if name.endswith(".exe") else 0o644
        entry.external_attr = (stat.S_IFREG | mode) << 16
        with open(path, "rb") as f:
            z.writestr(entry, f.read())
