#!/usr/bin/env bash
# Brings the faces that the engine's font lists name into dat/fonts from Debian's
# font packages (fonts-cabin, fonts-nanum, fonts-naver-d2coding, fonts-dejavu-core),
# with their licence texts. Run it by hand after a package update; the results are
# committed so that a fresh build needs nothing but the repository.
#   Cabin-SemiBold.otf         fonts-cabin (OFL)
#   NanumBarunGothicBold.ttf   fonts-nanum (OFL)
#   D2CodingBold.ttf           the bold face of the D2Coding collection, fonts-naver-d2coding (OFL)
#   SourceCodePro-Semibold.ttf DejaVu Sans Mono Bold from fonts-dejavu-core (Bitstream Vera / DejaVu
#                              licence), standing in for Source Code Pro, which Debian does not package
set -euo pipefail
out=$(cd "$(dirname "$0")/../dat/fonts" && pwd)
cp /usr/share/fonts/opentype/cabin/Cabin-SemiBold.otf "$out/"
cp /usr/share/fonts/truetype/nanum/NanumBarunGothicBold.ttf "$out/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf "$out/SourceCodePro-Semibold.ttf"
/usr/bin/python3 - "$out/D2CodingBold.ttf" <<'PY'
import sys
from fontTools.ttLib import TTCollection
faces = TTCollection('/usr/share/fonts/truetype/naver-d2coding/D2Coding-Ver1.3.2-20180524-all.ttc').fonts
bold = next(f for f in faces if f['name'].getDebugName(4) == 'D2Coding Bold')
bold.save(sys.argv[1])
PY
cp /usr/share/doc/fonts-cabin/copyright "$out/LICENSE.Cabin.txt"
cp /usr/share/doc/fonts-nanum/copyright "$out/LICENSE.Nanum.txt"
cp /usr/share/doc/fonts-naver-d2coding/copyright "$out/LICENSE.D2Coding.txt"
cp /usr/share/doc/fonts-dejavu-core/copyright "$out/LICENSE.DejaVu.txt"
