"""Checks that Pillow decodes every NAME.png in a folder to the RGBA bytes in NAME.rgba.

Usage: png_pillow_check.py FOLDER COUNT (COUNT: how many pairs there must be)."""
import sys
from pathlib import Path

from PIL import Image


def main() -> int:
    folder = Path(sys.argv[1])
    pngs = sorted(folder.glob("*.png"))
    if len(pngs) != int(sys.argv[2]):
        print(f"expected {sys.argv[2]} images, found {len(pngs)}")
        return 1
    bad = 0
    for png in pngs:
        expected = png.with_suffix(".rgba").read_bytes()
        with Image.open(png) as image:
            image.load()
            if image.mode != "RGBA" or image.tobytes() != expected:
                print(f"{png.name}: mode {image.mode}, pixels differ")
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
