"""Makes the Windows zip with cpack and checks it as a user would unpack it: the files in it,
the read-me's line ends, and each program's kind (32-bit x86), imports (Windows' own DLLs only)
and version resource."""
import argparse
import pathlib
import subprocess
import sys
import tempfile
import zipfile

import pefile

TEXTS = ["README.txt", "LICENSE.txt", "LICENSE-mingw-w64-runtime.txt", "LICENSE-gcc-runtime.txt"]
# What each licence text must hold: the project's own, and the runtimes linked into the programs.
TEXT_MARKERS = {
    "LICENSE.txt": [b"MIT License", b"Copyright (c) 2026 the Korvale developers"],
    "LICENSE-mingw-w64-runtime.txt": [b"mingw-w64-crt", b"winpthreads"],
    "LICENSE-gcc-runtime.txt": [b"GCC RUNTIME LIBRARY EXCEPTION"],
}
SUBSYSTEM = {"korvale.exe": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
             "korvale-cli.exe": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]}
SYSTEM_IMPORTS = pathlib.Path(__file__).resolve().parents[2] / "ui" / "tests" / "system_imports.sh"

failures = []
passed = 0


def check(condition, message):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(message)
    return condition


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def check_program(path, name, version, objdump):
    pe = pefile.PE(str(path))
    check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
          f"{name}: machine {pe.FILE_HEADER.Machine:#x}, not i386")
    check(pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE, f"{name}: not PE32")
    check(pe.OPTIONAL_HEADER.Subsystem == SUBSYSTEM[name],
          f"{name}: subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected {SUBSYSTEM[name]}")

    strings = version_strings(pe)
    for key in ("FileVersion", "ProductVersion"):
        check(strings.get(key) == version, f"{name}: {key} is {strings.get(key)!r}, not {version!r}")
    check(strings.get("OriginalFilename") == name, f"{name}: OriginalFilename {strings.get('OriginalFilename')!r}")
    check(strings.get("ProductName") == "Korvale", f"{name}: ProductName {strings.get('ProductName')!r}")
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    if check(fixed is not None, f"{name}: no fixed version information"):
        major, minor, patch = (int(part) for part in version.split("."))
        check((fixed.FileVersionMS, fixed.FileVersionLS) == (major << 16 | minor, patch << 16),
              f"{name}: fixed file version does not read {version}")

    imports = subprocess.run(["bash", str(SYSTEM_IMPORTS), objdump, str(path)], capture_output=True, text=True)
    check(imports.returncode == 0, f"{name}: imports other DLLs:\n{imports.stdout}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True, help="the build's CPackConfig.cmake")
    parser.add_argument("--package", required=True, help="the zip's name without .zip")
    parser.add_argument("--version", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--programs", nargs="+", required=True, help="the programs' names without .exe")
    args = parser.parse_args()
    programs = [name + ".exe" for name in args.programs]
    check(set(programs) <= set(SUBSYSTEM), f"unexpected programs {programs}")

    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        made = subprocess.run([args.cpack, "-G", "ZIP", "--config", args.config, "-B", str(work)],
                              capture_output=True, text=True)
        zip_path = work / (args.package + ".zip")
        if not zip_path.is_file():
            print(f"cpack made no {zip_path.name}:\n{made.stdout}{made.stderr}")
            return 1

        with zipfile.ZipFile(zip_path) as archive:
            names = sorted(archive.namelist())
            expected = sorted(f"{args.package}/{name}" for name in programs + TEXTS)
            check(names == expected, f"the zip holds {names}, expected {expected}")
            archive.extractall(work / "unpacked")
        folder = work / "unpacked" / args.package

        readme = (folder / "README.txt").read_bytes() if (folder / "README.txt").is_file() else b""
        check(readme.count(b"\n") > 3 and readme.count(b"\n") == readme.count(b"\r\n") and readme.endswith(b"\r\n"),
              "README.txt: lines do not all end in CR LF")
        check(args.version.encode() in readme, "README.txt: no version")
        for name in programs:
            check(name.encode() in readme, f"README.txt: does not name {name}")
        for name, markers in TEXT_MARKERS.items():
            text = (folder / name).read_bytes() if (folder / name).is_file() else b""
            for marker in markers:
                check(marker in text, f"{name}: no {marker.decode()!r}")
        for name in programs:
            if check((folder / name).is_file(), f"{name} missing"):
                check_program(folder / name, name, args.version, args.objdump)

    for failure in failures:
        print("FAIL", failure)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
