#!/bin/sh
# Renders every page of the main window and every box, in each interface
# language at 1x and 2x, one sheet per language and scale, for checking by
# eye that nothing is clipped and every text reads well:
#   skin/gallery.sh [BUILD_DIR] [OUT_DIR]
# The two general boxes are shown with two of the messages the installer
# puts into them; the other boxes keep their layouts' own texts.
set -eu
build=${1:-build/default}
out=${2:-skin/gallery}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

for language in en-US zh-CN zh-TW; do
    for scale in 1 2; do
        render() {  # LAYOUT NAME [--page N]
            layout=$1 name=$2
            shift 2
            "$build/lexivar-skin-render" "$layout" "$tmp/$name.png" --archive "$build/skin/skin.7z" \
                --language "$language" --scale "$scale" "$@"
        }
        for page in 0 1 2 3; do render mainWnd.xml "page$page" --page "$page"; done
        render MessageBox1Wnd.xml box1 --text captionLbl=302 --text textLbl=323
        render MessageBox2Wnd.xml box2 --text captionLbl=201 --text textLbl=325
        render NetworkTipWnd.xml network
        render exitTipWnd.xml exit
        render InstalledPathTipWnd.xml installed
        # The four pages in two rows, the boxes in a row below them, on a
        # grey desk so the windows' edges show.
        montage "$tmp/page0.png" "$tmp/page1.png" "$tmp/page2.png" "$tmp/page3.png" \
            -tile 2x2 -geometry "+$((8 * scale))+$((8 * scale))" -background '#C9D1DC' "$tmp/pages.png"
        montage "$tmp/box1.png" "$tmp/box2.png" "$tmp/network.png" "$tmp/exit.png" "$tmp/installed.png" \
            -tile 5x1 -geometry "+$((8 * scale))+$((8 * scale))" -background '#C9D1DC' "$tmp/boxes.png"
        convert "$tmp/pages.png" "$tmp/boxes.png" -background '#C9D1DC' -gravity center -append \
            -depth 8 -strip "$out/$language@${scale}x.png"
        echo "gallery: $out/$language@${scale}x.png"
    done
done
