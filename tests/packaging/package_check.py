#!/usr/bin/env python3
"""The Debian package `cpack -G DEB` makes of the build: its files and control data as dpkg-deb
shows them, lintian's verdict, and the programs and pages unpacked into a scratch root.

usage: package_check.py CPACK BUILD_DIR VERSION
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CPACK, BUILD, VERSION = sys.argv[1], sys.argv[2], sys.argv[3]
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
FILES = {
    "usr/bin/mosaikon",
    "usr/bin/mosaikon-render",
    "usr/share/applications/mosaikon.desktop",
    "usr/share/bash-completion/completions/mosaikon-render",
    "usr/share/zsh/vendor-completions/_mosaikon-render",
    "usr/share/doc/mosaikon/changelog.gz",
    "usr/share/doc/mosaikon/copyright",
    "usr/share/man/man1/mosaikon.1.gz",
    "usr/share/man/man1/mosaikon-render.1.gz",
    "usr/share/metainfo/org.mosaikon.mosaikon.metainfo.xml",
    "usr/share/mime/packages/mosaikon.xml",
    "usr/share/icons/hicolor/scalable/apps/mosaikon.svg",
    "usr/share/icons/hicolor/scalable/mimetypes/application-x-mosaikon-session.svg",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/mosaikon.png" for n in ICON_SIZES} | {
    f"usr/share/icons/hicolor/{n}x{n}/mimetypes/application-x-mosaikon-session.png"
    for n in ICON_SIZES}


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="mosaikon-package-")
        made = run(CPACK, "-G", "DEB", "-B", cls.scratch,
                   "--config", os.path.join(BUILD, "CPackConfig.cmake"))
        if made.returncode != 0:
            raise RuntimeError("cpack failed:\n" + made.stdout + made.stderr)
        debs = glob.glob(os.path.join(cls.scratch, "*.deb"))
        if len(debs) != 1:
            raise RuntimeError(f"cpack made {debs}")
        cls.deb = debs[0]
        cls.root = os.path.join(cls.scratch, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        shown = run("dpkg-deb", "-f", self.deb, name)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        return shown.stdout.strip()

    def test_the_package_is_named_by_its_version_and_architecture(self):
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(os.path.basename(self.deb), f"mosaikon_{VERSION}_{arch}.deb")
        self.assertEqual(self.field("Package"), "mosaikon")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), arch)
        self.assertEqual(self.field("Section"), "graphics")

    def test_it_depends_on_the_libraries_the_programs_link(self):
        depends = [d.strip().split(" ")[0] for d in self.field("Depends").split(",")]
        for library in ("libc6", "libstdc++6", "libqt6widgets6", "libqt6gui6", "libqt6core6",
                        "zlib1g"):
            self.assertIn(library, depends)
        # And on the package of every library each program names, as the loader finds it.
        for program in ("usr/bin/mosaikon", "usr/bin/mosaikon-render"):
            path = os.path.join(self.root, program)
            needed = set(re.findall(r"NEEDED\s+(\S+)", run("objdump", "-p", path).stdout))
            self.assertIn("libc.so.6", needed)
            found = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", path).stdout, re.M))
            for soname, path in ((n, found[n]) for n in needed):
                owners = [run("dpkg", "-S", p).stdout for p in
                          (path, path.removeprefix("/usr"), "/usr" + path)]
                owner = next(o for o in owners + ["?:"] if o).split(":")[0]
                self.assertIn(owner, depends, (program, soname, path))

    def test_it_holds_exactly_the_installed_files_under_usr(self):
        listing = run("dpkg-deb", "-c", self.deb)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        files, modes = set(), {}
        for line in listing.stdout.splitlines():
            mode, owner, *_, path = line.split()
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                files.add(path.removeprefix("./"))
                modes[path.removeprefix("./")] = mode
        self.assertEqual(files, FILES)
        for program in ("usr/bin/mosaikon", "usr/bin/mosaikon-render"):
            self.assertEqual(modes[program], "-rwxr-xr-x")
        self.assertEqual(modes["usr/share/doc/mosaikon/copyright"], "-rw-r--r--")

    def test_lintian_finds_no_error_and_no_warning(self):
        verdict = run("lintian", "--fail-on", "error,warning", self.deb)
        self.assertEqual(verdict.returncode, 0, verdict.stdout + verdict.stderr)
        self.assertNotRegex(verdict.stdout, r"(?m)^[EW]: ")

    def test_the_unpacked_programs_run_and_their_pages_set(self):
        render = os.path.join(self.root, "usr/bin/mosaikon-render")
        shown = run(render, "--version")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertTrue(shown.stdout.startswith(f"mosaikon-render {VERSION}\ndeep kernels: "))
        self.assertIn("--deep", run(render, "--help").stdout)
        program = run(os.path.join(self.root, "usr/bin/mosaikon"), "--version",
                      env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        self.assertEqual(program.returncode, 0, program.stderr)
        self.assertTrue(program.stdout.startswith(f"mosaikon {VERSION}\n"), program.stdout)
        # Stripped, as a package's programs are.
        self.assertNotIn(".debug_info", run("objdump", "-h", render).stdout)
        for page in ("mosaikon", "mosaikon-render"):
            path = os.path.join(self.root, f"usr/share/man/man1/{page}.1.gz")
            shown = run("man", "--warnings", "-l", path, env=dict(os.environ, LC_ALL="C.UTF-8"))
            self.assertEqual((shown.returncode, shown.stderr), (0, ""), page)

    def test_the_metadata_validates_and_names_the_package_version(self):
        path = os.path.join(self.root, "usr/share/metainfo/org.mosaikon.mosaikon.metainfo.xml")
        verdict = run("appstreamcli", "validate", "--no-net", path)
        self.assertEqual(verdict.returncode, 0, verdict.stdout + verdict.stderr)
        with open(path, encoding="utf-8") as f:
            self.assertIn(f'<release version="{VERSION}"', f.read())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
