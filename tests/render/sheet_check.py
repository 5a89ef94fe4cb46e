"""Decodes a contact sheet with Pillow and holds each thumbnail against the deep renderer's
picture of the same quilt, independently of the program's code.

  sheet_check.py SHEET.png ROWS COLUMNS THUMB GAP LABEL CELLS_DIR
      The sheet must be an RGB picture of COLUMNS x (THUMB + GAP) + GAP by
      ROWS x (THUMB + LABEL + GAP) + GAP pixels. For every file CELLS_DIR/K.png (K the cell's
      number, row by row) the thumbnail of cell K must equal that picture pixel for pixel, and
      the strip under it must hold some pixels of another colour than the paper (its name).
"""
import os
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit("Pillow (python3-pil) is needed, for " + sys.executable)


def main():
    path, rows, columns, thumb, gap, label, cells_dir = sys.argv[1:8]
    rows, columns, thumb, gap, label = map(int, (rows, columns, thumb, gap, label))
    with Image.open(path) as sheet:
        sheet.load()
        if sheet.format != "PNG" or sheet.mode != "RGB":
            sys.exit("FAIL: %s %s, not an RGB PNG" % (sheet.format, sheet.mode))
        size = (columns * (thumb + gap) + gap, rows * (thumb + label + gap) + gap)
        if sheet.size != size:
            sys.exit("FAIL: size %s, not %s" % (sheet.size, size))
        paper = sheet.getpixel((0, 0))
        checked = 0
        for k in range(rows * columns):
            cell_path = os.path.join(cells_dir, "%d.png" % k)
            if not os.path.exists(cell_path):
                continue
            x = gap + (k % columns) * (thumb + gap)
            y = gap + (k // columns) * (thumb + label + gap)
            crop = sheet.crop((x, y, x + thumb, y + thumb))
            with Image.open(cell_path) as cell:
                cell = cell.convert("RGB")
                if cell.size != (thumb, thumb):
                    sys.exit("FAIL: cell %d picture is %s" % (k, cell.size))
                if list(crop.getdata()) != list(cell.getdata()):
                    sys.exit("FAIL: cell %d's thumbnail differs from its quilt's picture" % k)
            strip = sheet.crop((x, y + thumb, x + thumb, y + thumb + label))
            if all(p == paper for p in strip.getdata()):
                sys.exit("FAIL: cell %d has no name under it" % k)
            checked += 1
        if checked == 0:
            sys.exit("FAIL: no cell was checked")
    print("ok: %d cells" % checked)


main()
