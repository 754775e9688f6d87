#!/usr/bin/env bash
# Installs the Debian packages that building and testing Bibliant need.
# Idempotent: packages that are already installed are skipped.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  ccache          # compiler cache in ~/.cache/ccache: a second CI run rebuilds little
  lld             # the linker: the test programs link several times faster than with GNU ld
  libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  llvm            # llvm-symbolizer: sanitizer reports with names, which the leak suppressions match
  clang-format    # make format-check
  python3
  bibutils        # isi2xml, endx2xml, med2xml: the comparisons of bench_import
  pandoc          # pandoc --citeproc: the comparison of bench_formatter
  libreoffice-writer-nogui  # soffice: the rich-text round trip of the command-line tests
  qt6-base-dev qt6-pdf-dev  # the window program (Qt 6 Widgets; QtPdf for the viewer panes)
  libqt6svg6                # the SVG icon of the window and the tray
  fonts-dejavu-core         # a known font for the screenshots of the offscreen tests
  xdg-utils                 # xdg-open: files and web addresses go to the desktop's programs
  libcurl4-openssl-dev ca-certificates  # the HTTP session of the online clients (https checked)
  nlohmann-json3-dev        # the JSON parser of the CrossRef client (header-only)
  openssl                   # a TLS server with an untrusted certificate in the online tests
  poppler-utils             # pdftotext: the text of the PDFs the PDF import reads
  qpdf                      # encrypted PDFs for the tests of the PDF import
  libzip-dev libpugixml-dev # .docx files: the zip package and its XML parts
  zipcmp                    # zipcmp: compares .docx packages in the document tests
  uidmap                    # newuidmap: the tests of a peer of another user, run without root
)

# make tidy: clang-tidy 22 (from bookworm-security), which skips the system headers and so runs
# several times faster; Debian's default clang-tidy where a machine has no security sources.
if apt-cache show clang-tidy-22 >/dev/null 2>&1; then
  packages+=(clang-tidy-22)
else
  packages+=(clang-tidy)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
