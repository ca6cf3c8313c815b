// Draws every image of the installer's skin, so the artwork can be rebuilt from
// source at any time: lexivar-skin-art RES_FOLDER ICON_FILE. Each image comes
// twice: in its layout size and, as "name@2x.png", twice as large for
// screens drawn at twice the scale.
#include <cstdio>

#include "artwork.h"
#include "canvas.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: lexivar-skin-art RES_FOLDER ICON_FILE\n", stderr);
        return 2;
    }
    const skinart::Path res = argv[1];
    bool ok = true;
    for (int scale : {1, 2}) {
        skinart::SetDrawingScale(scale);
        // The window icon is one large picture already.
        ok = ok && skinart::DrawBrand(res, scale == 1 ? skinart::Path(argv[2]) : skinart::Path()) &&
             skinart::DrawBackgrounds(res) && skinart::DrawButtons(res) && skinart::DrawFormControls(res) &&
             skinart::DrawTitleButtons(res) && skinart::DrawDialogIcons(res) && skinart::DrawSpinner(res);
    }
    if (!ok) {
        std::fputs("lexivar-skin-art: could not write the images\n", stderr);
        return 1;
    }
    return 0;
}
