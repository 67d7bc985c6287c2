#!/usr/bin/env python3
"""The screenshot's check for text tells rows of glyphs, as a menu bar or a
pane shows them in any of the installed fonts, from what a pane that came
out blank shows: a flat colour, a gradient, a frame, or noise."""
import os
import random
import shutil
import subprocess
import sys
import types
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1
                       else os.path.join(os.path.dirname(__file__), "..", ".."))
FONTS = "/usr/share/fonts/truetype/dejavu"


def load_screenshot():
    # The script has no .py name to import it by: its source runs in a
    # module of its own, known by name for what it defines.
    path = os.path.join(ROOT, "tools", "screenshot")
    module = types.ModuleType("screenshot")
    module.__file__ = path
    sys.modules["screenshot"] = module
    with open(path, encoding="utf-8") as source:
        exec(compile(source.read(), path, "exec"), module.__dict__)
    return module


shot = load_screenshot()
W, H = 220, 140


def flat(colour):
    return shot.Picture(W, H, bytes(colour) * (W * H))


def gradient():
    rows = [bytes((230 - y // 2, 235 - y // 3, 240)) * W for y in range(H)]
    return shot.Picture(W, H, b"".join(rows))


def framed():
    data = bytearray(bytes((240, 240, 240)) * (W * H))
    for y in range(H):
        for x in range(W):
            if x in (0, 1, W - 2, W - 1) or y in (0, 1, H - 2, H - 1) or y == 30:
                data[(y * W + x) * 3:(y * W + x) * 3 + 3] = bytes((20, 20, 20))
    return shot.Picture(W, H, bytes(data))


def noise():
    generator = random.Random(7)
    return shot.Picture(W, H, bytes(generator.randrange(256) for _ in range(W * H * 3)))


def text(font, size):
    """Lines of a pane's words drawn by ImageMagick in the font."""
    words = ["Weight: 50%", "Thinning: 25%", "Paint Load:", "Background"]
    command = ["convert", "-size", "%dx%d" % (W, H), "xc:#f0f0f2", "-fill", "#202020",
               "-font", os.path.join(FONTS, font), "-pointsize", str(size)]
    for k, line in enumerate(words):
        command += ["-annotate", "+8+%d" % (22 + 30 * k), line]
    data = subprocess.run(command + ["-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
    return shot.Picture(W, H, data)


@unittest.skipUnless(shutil.which("convert") and os.path.isdir(FONTS), "ImageMagick and the DejaVu fonts")
class ScreenshotChecks(unittest.TestCase):
    def test_text_in_any_font_and_size_counts_as_text(self):
        for font, size in [("DejaVuSans.ttf", 11), ("DejaVuSans.ttf", 14), ("DejaVuSans-Bold.ttf", 12),
                           ("DejaVuSansMono.ttf", 12)]:
            with self.subTest(font=font, size=size):
                self.assertTrue(text(font, size).text_like())

    def test_a_pane_that_came_out_blank_does_not(self):
        cases = [("white", flat((255, 255, 255))), ("black", flat((0, 0, 0))), ("a gradient", gradient()),
                 ("a frame with a title rule", framed()), ("noise", noise())]
        for name, picture in cases:
            with self.subTest(name):
                self.assertFalse(picture.text_like())

    def test_a_crop_keeps_the_pixels_of_its_area(self):
        picture = text("DejaVuSans.ttf", 12)
        part = picture.crop(5, 7, 30, 20)
        self.assertEqual((part.width, part.height), (30, 20))
        self.assertEqual(part.pixel(0, 0), picture.pixel(5, 7))
        self.assertEqual(part.pixel(29, 19), picture.pixel(34, 26))


if __name__ == "__main__":
    unittest.main()
