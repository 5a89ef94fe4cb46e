#!/usr/bin/env python3
"""What `cmake --install` puts where a Linux desktop finds it, checked with the desktop's own
tools: the file list, the desktop entry, the session type and its icon, the caches that make a
double-click on a session open the program, the manual pages, the software centre's metadata
and the bash completion.

usage: desktop_install_check.py CMAKE BUILD_DIR SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

CMAKE, BUILD, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3]
SESSION_TYPE = "application/x-mosaikon-session"
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PROGRAM_ICON = "mosaikon"
SESSION_ICON = "application-x-mosaikon-session"
INSTALLED = {
    "bin/mosaikon",
    "bin/mosaikon-render",
    "share/applications/mosaikon.desktop",
    "share/icons/hicolor/scalable/apps/mosaikon.svg",
    "share/icons/hicolor/scalable/mimetypes/application-x-mosaikon-session.svg",
    "share/mime/packages/mosaikon.xml",
    "share/man/man1/mosaikon.1.gz",
    "share/man/man1/mosaikon-render.1.gz",
    "share/bash-completion/completions/mosaikon-render",
    "share/zsh/vendor-completions/_mosaikon-render",
    "share/metainfo/org.mosaikon.mosaikon.metainfo.xml",
    "share/doc/mosaikon/copyright",
    "share/doc/mosaikon/changelog.gz",
} | {f"share/icons/hicolor/{n}x{n}/apps/mosaikon.png" for n in ICON_SIZES} | {
    f"share/icons/hicolor/{n}x{n}/mimetypes/application-x-mosaikon-session.png" for n in ICON_SIZES}
SVG_NS = "{http://www.w3.org/2000/svg}"


def install(prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    # The component keeps the build's own install_manifest.txt as a real installation left it.
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix, "--component", "mosaikon"],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


class DesktopInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="mosaikon-install-")
        # Staged as a package would be: the files only, no caches.
        cls.staged = os.path.join(cls.scratch, "stage", "usr", "local")
        install("/usr/local", destdir=os.path.join(cls.scratch, "stage"))
        # Straight into a prefix, as the README tells a user to: the caches come up to date.
        cls.prefix = os.path.join(cls.scratch, "prefix")
        install(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_a_staged_install_holds_exactly_the_programs_files(self):
        self.assertEqual(files_under(self.staged), INSTALLED)
        for program in ("bin/mosaikon", "bin/mosaikon-render"):
            self.assertTrue(os.access(os.path.join(self.staged, program), os.X_OK), program)

    def test_the_desktop_entry_is_valid_and_opens_sessions(self):
        path = os.path.join(self.staged, "share/applications/mosaikon.desktop")
        check = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(check.stdout + check.stderr, "", "not even a hint")
        entry = desktop_entry(path)
        self.assertEqual(entry["Exec"], "mosaikon %f")
        self.assertEqual(entry["Icon"], "mosaikon")
        self.assertIn(SESSION_TYPE, entry["MimeType"].split(";"))

    def test_the_session_type_is_qlt_with_its_icon(self):
        path = os.path.join(self.staged, "share/mime/packages/mosaikon.xml")
        if shutil.which("xmllint"):
            check = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stderr)
        root = ET.parse(path).getroot()
        self.assertEqual(root.tag, MIME_NS + "mime-info")
        types = root.findall(MIME_NS + "mime-type")
        self.assertEqual([t.get("type") for t in types], [SESSION_TYPE])
        globs = [g.get("pattern") for g in types[0].findall(MIME_NS + "glob")]
        self.assertEqual(globs, ["*.qlt"])
        icon = types[0].find(MIME_NS + "icon")
        self.assertEqual(icon.get("name"), "application-x-mosaikon-session")
        self.assertTrue(types[0].find(MIME_NS + "comment").text)

    def test_the_icons_are_32_pixel_pictures(self):
        icons = os.path.join(self.staged, "share/icons/hicolor/32x32")
        with Image.open(os.path.join(icons, "apps/mosaikon.png")) as program:
            self.assertEqual(program.size, (32, 32))
        with Image.open(os.path.join(icons, "mimetypes/application-x-mosaikon-session.png")) as s:
            self.assertEqual(s.size, (32, 32))
            rgba = s.convert("RGBA")
            self.assertEqual(rgba.getpixel((0, 0))[3], 0, "transparent around the page")
            self.assertEqual(rgba.getpixel((10, 28)), (255, 255, 255, 255), "a white page")

    def test_every_theme_size_holds_both_icons(self):
        theme = os.path.join(self.staged, "share/icons/hicolor")
        for n in ICON_SIZES:
            for kind, name in (("apps", PROGRAM_ICON), ("mimetypes", SESSION_ICON)):
                with Image.open(os.path.join(theme, f"{n}x{n}", kind, name + ".png")) as icon:
                    self.assertEqual(icon.size, (n, n), (n, name))
                    rgba = icon.convert("RGBA")
                    if kind == "apps":
                        # The patchwork's black seams run round its edge.
                        for at in ((0, 0), (n - 1, n // 2), (n // 2, n - 1)):
                            self.assertEqual(rgba.getpixel(at), (0, 0, 0, 255), (n, at))
                    else:
                        # A page on a transparent ground, its top right corner turned over.
                        for at in ((0, 0), (n - 1, 0)):
                            self.assertEqual(rgba.getpixel(at)[3], 0, (n, at))
                        self.assertIn((255, 255, 255, 255), [c for _, c in rgba.getcolors(n * n)], n)

    def test_the_scalable_icons_draw_what_the_pictures_show(self):
        """An SVG reader of its own draws each scalable icon at 32 and 256 pixels: it agrees
        with the picture of that size away from the edges between colours, where smoothing
        may blend."""
        theme = os.path.join(self.staged, "share/icons/hicolor")
        for kind, name in (("apps", PROGRAM_ICON), ("mimetypes", SESSION_ICON)):
            svg = os.path.join(theme, "scalable", kind, name + ".svg")
            root = ET.parse(svg).getroot()
            self.assertEqual(root.tag, SVG_NS + "svg")
            self.assertEqual(root.get("viewBox"), "0 0 32 32")
            for n in (32, 256):
                drawn = os.path.join(self.scratch, f"{name}-{n}.png")
                subprocess.run(["rsvg-convert", "-w", str(n), "-h", str(n), "-o", drawn, svg],
                               check=True)
                with Image.open(drawn) as a, Image.open(
                        os.path.join(theme, f"{n}x{n}", kind, name + ".png")) as b:
                    self.assertEqual(self.disagreements(a.convert("RGBA"), b.convert("RGBA")),
                                     [], (name, n))

    @staticmethod
    def disagreements(drawn, picture):
        """Pixels whose eight neighbours share their colour in the picture and where the
        drawing differs by more than a rounding; and it must compare a fair part of the
        picture."""
        n = picture.size[0]
        p = picture.load()
        d = drawn.load()
        compared, wrong = 0, []
        for y in range(1, n - 1):
            for x in range(1, n - 1):
                c = p[x, y]
                if all(p[x + i, y + j] == c for i in (-1, 0, 1) for j in (-1, 0, 1)):
                    compared += 1
                    if c[3] == 0 and d[x, y][3] == 0:
                        continue
                    if max(abs(u - v) for u, v in zip(c, d[x, y])) > 2:
                        wrong.append((x, y, c, d[x, y]))
        return wrong[:5] if compared > n * n // 5 else ["too little compared"]

    def test_a_direct_install_registers_the_type_with_the_desktop(self):
        mime = os.path.join(self.prefix, "share/mime")
        # Lines of weight:type:pattern.
        with open(os.path.join(mime, "globs2"), encoding="utf-8") as f:
            globs = [line.split(":", 1)[1] for line in f.read().splitlines()
                     if line and not line.startswith("#")]
        self.assertIn(SESSION_TYPE + ":*.qlt", globs)
        self.assertTrue(os.path.isfile(os.path.join(mime, "application/x-mosaikon-session.xml")))
        with open(os.path.join(self.prefix, "share/applications/mimeinfo.cache")) as f:
            self.assertIn(SESSION_TYPE + "=mosaikon.desktop;", f.read().splitlines())

    def test_the_manual_pages_set_without_a_warning_where_man_finds_them(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANPATH=os.path.join(self.prefix, "share/man"))
        for page in ("mosaikon", "mosaikon-render"):
            shown = subprocess.run(["man", "--warnings", page], capture_output=True, text=True,
                                   env=env)
            self.assertEqual((shown.returncode, shown.stderr), (0, ""), page)
            self.assertIn("SYNOPSIS", shown.stdout)

    def test_the_metadata_validates_and_names_what_is_installed(self):
        path = os.path.join(self.staged, "share/metainfo/org.mosaikon.mosaikon.metainfo.xml")
        check = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path],
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertNotRegex(check.stdout, r"(?m)^[EWIP]: ")
        root = ET.parse(path).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        launchable = root.find("launchable")
        self.assertEqual(launchable.get("type"), "desktop-id")
        self.assertTrue(os.path.isfile(
            os.path.join(self.staged, "share/applications", launchable.text)))
        provides = root.find("provides")
        self.assertEqual([m.text for m in provides.findall("mediatype")], [SESSION_TYPE])
        for binary in provides.findall("binary"):
            self.assertTrue(os.access(os.path.join(self.staged, "bin", binary.text), os.X_OK))
        # The newest release is this build's version, and the screenshots the gallery's.
        version = subprocess.run([os.path.join(self.staged, "bin/mosaikon-render"), "--version"],
                                 capture_output=True, text=True).stdout.split()[1]
        self.assertEqual(root.find("releases/release").get("version"), version)
        gallery = os.path.join(SOURCE, "docs/gallery")
        for image in root.findall("screenshots/screenshot/image"):
            self.assertTrue(os.path.isfile(os.path.join(gallery, os.path.basename(image.text))),
                            image.text)

    def test_bash_completion_finds_the_renderers_completion(self):
        # bash-completion looks in $XDG_DATA_DIRS/bash-completion/completions (and in
        # ~/.local/share): there the completion is loaded when the command is first completed.
        driver = ('source /usr/share/bash-completion/bash_completion\n'
                  '__load_completion mosaikon-render || exit 3\n'
                  'COMP_WORDS=(mosaikon-render --tone ""); COMP_CWORD=2\n'
                  '_mosaikon_render mosaikon-render "" --tone\n'
                  'printf "%s\\n" "${COMPREPLY[@]}"\n')
        for share in (os.path.join(self.staged, "share"), os.path.join(self.prefix, "share")):
            env = dict(os.environ, XDG_DATA_DIRS=share, BASH_COMPLETION_USER_DIR="/nonexistent")
            run = subprocess.run(["bash", "--norc", "--noprofile", "-c", driver],
                                 capture_output=True, text=True, env=env)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.split(), ["log", "linear", "program"])

    def test_the_installed_program_reads_its_command_line(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        program = os.path.join(self.staged, "bin/mosaikon")
        version = subprocess.run([program, "--version"], capture_output=True, text=True, env=env)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertTrue(version.stdout.startswith("mosaikon "), version.stdout)
        self.assertIn("\ndeep kernels: baseline", version.stdout)
        two = subprocess.run([program, "a.qlt", "b.qlt"], capture_output=True, text=True, env=env)
        self.assertEqual(two.returncode, 2)
        self.assertIn("one session at a time", two.stderr)
        render = subprocess.run([os.path.join(self.staged, "bin/mosaikon-render"), "--help"],
                                capture_output=True, text=True)
        self.assertEqual(render.returncode, 0, render.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
