// The product itself, kept deliberately small: a window showing its name, so
// the installer has a real program to install, find running and start.
#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 240;

// Fills the whole image with the background colour, then centres the name using the layout's
// measured pixel size; text 200 by 50 pixels is drawn from 140, 95.
void Paint(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.16, 0.35, 0.70);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold 36");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "Lexivar", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, (kWidth - w) / 2.0, (kHeight - h) / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// Draws once into a cairo image and copies it to the window surface.
void Present(SDL_Window* window) {
    // RGB24 uses 32 bits per pixel with the top byte unused, which matches the RGB888 format given
    // to SDL below.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(image);
    Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    // The SDL surface uses cairo's pixels in place, so the flush must come first, and the cairo
    // image is destroyed only after this surface is freed.
    SDL_Surface* src =
        SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(image), kWidth, kHeight, 32,
                                           cairo_image_surface_get_stride(image), SDL_PIXELFORMAT_RGB888);
    if (SDL_Surface* dst = SDL_GetWindowSurface(window); src && dst) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        SDL_UpdateWindowSurface(window);
    }
    SDL_FreeSurface(src);
    cairo_surface_destroy(image);
}

// The icon the package installed beside the program; the desktop shows it
// for the window (and its entries name the same one).
void SetIcon(SDL_Window* window) {
    std::error_code ec;
    // The link names the running program's file, so the icon is looked up beside where the program
    // is installed; if the link cannot be read, no icon is set.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const std::string png = (exe.parent_path() / "share/icons/lexivar.png").string();
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        // cairo keeps colours multiplied by their alpha; the window icon wants them straight.
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < cairo_image_surface_get_width(image); ++x) {
                const uint32_t p = row[x], a = p >> 24;
                // Fully transparent pixels are skipped to avoid dividing by zero, and opaque ones
                // are already straight.
                if (a == 0 || a == 255) continue;
                // Each channel is divided by alpha with rounding and capped at 255: alpha 128 with
                // a stored 64 gives (16320 + 64) / 128 = 128.
                auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                row[x] = (a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8) |
                         straight(p & 0xFF);
            }
        }
        // ARGB8888 matches cairo's native-endian ARGB words, so the converted pixels are handed
        // over without reordering.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
            cairo_image_surface_get_height(image), 32, cairo_image_surface_get_stride(image),
            SDL_PIXELFORMAT_ARGB8888);
        if (icon) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    cairo_surface_destroy(image);
}

}  // namespace

int main(int argc, char** argv) {
    // The version is answered before SDL starts, so it works without a display.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("Lexivar 1.7.9");
        return 0;
    }
    // The window's class, which the desktop entries name as StartupWMClass.
    setenv("SDL_VIDEO_X11_WMCLASS", "Lexivar", 0);
    // The class is set before SDL starts, and the 0 keeps a value already present in the
    // environment.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Lexivar needs a graphical display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Lexivar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "Lexivar cannot open its window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SetIcon(window);
    Present(window);
    // Waiting blocks until an event arrives. The image is redrawn whenever the window is exposed,
    // and the loop ends on quit or on a wait error.
    for (SDL_Event ev; SDL_WaitEvent(&ev) && ev.type != SDL_QUIT;) {
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) Present(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
