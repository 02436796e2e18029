#include "win32/Pictures.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace qmv {

namespace {

constexpr int kSide = 16;

// A 24-bit top-down bitmap with direct access to its pixels (BGR, rows
// padded to four bytes).
struct Dib {
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride() const { return (width * 3 + 3) & ~3; }
    COLORREF Pixel(int x, int y) const {
        const uint8_t* p = bits + y * stride() + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    void SetPixel(int x, int y, COLORREF c) {
        uint8_t* p = bits + y * stride() + x * 3;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
};

Dib MakeDib(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    Dib dib;
    void* bits = nullptr;
    dib.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dib.bits = static_cast<uint8_t*>(bits);
    dib.width = width;
    dib.height = height;
    return dib;
}

// Pens and brushes chosen for the shapes that follow, released on exit.
class Painter {
public:
    explicit Painter(HDC dc) : dc_(dc) {
        oldPen_ = SelectObject(dc_, GetStockObject(NULL_PEN));
        oldBrush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
    }
    ~Painter() {
        DeleteObject(SelectObject(dc_, oldPen_));
        DeleteObject(SelectObject(dc_, oldBrush_));
    }
    void Pen(COLORREF c, int width = 1, int style = PS_SOLID) {
        LOGBRUSH lb{BS_SOLID, c, 0};
        Swap(ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_FLAT | PS_JOIN_MITER, width, &lb, 0, nullptr));
    }
    void NoPen() { Swap(CreatePen(PS_NULL, 0, 0)); }
    void Brush(COLORREF c) { Swap(CreateSolidBrush(c)); }
    void NoBrush() {
        LOGBRUSH lb{BS_NULL, 0, 0};
        Swap(CreateBrushIndirect(&lb));
    }
    // Outlined as the pen is: x..x+w and y..y+h, both ends included.
    void Rect(int x, int y, int w, int h) { Rectangle(dc_, x, y, x + w + 1, y + h + 1); }
    // Filled only: w x h pixels.
    void Fill(int x, int y, int w, int h, COLORREF c) {
        RECT r{x, y, x + w, y + h};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    void Oval(int x, int y, int w, int h) { Ellipse(dc_, x, y, x + w + 1, y + h + 1); }
    void Poly(std::initializer_list<POINT> points) {
        std::vector<POINT> p(points);
        Polygon(dc_, p.data(), static_cast<int>(p.size()));
    }
    HDC dc() const { return dc_; }

private:
    // Selects object and deletes the one it replaces (stock objects ignore
    // the deletion).
    void Swap(HGDIOBJ object) { DeleteObject(SelectObject(dc_, object)); }

    HDC dc_;
    HGDIOBJ oldPen_;
    HGDIOBJ oldBrush_;
};

void DrawOpen(Painter& p) {
    // An open folder.
    p.Pen(RGB(120, 90, 0));
    p.Brush(RGB(230, 190, 60));
    p.Poly({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}});
    p.Brush(RGB(255, 225, 110));
    p.Poly({{3, 7}, {15, 7}, {13, 13}, {1, 13}});
}

void DrawSave(Painter& p) {
    // A disk.
    p.Pen(RGB(20, 30, 90));
    p.Brush(RGB(40, 70, 170));
    p.Rect(1, 1, 13, 13);
    p.Fill(4, 2, 8, 5, RGB(255, 255, 255));
    p.Fill(4, 9, 8, 5, RGB(190, 190, 200));
    p.Fill(9, 10, 2, 3, RGB(40, 70, 170));
}

void DrawEdit(Painter& p) {
    // A tree beside a path: scenery.
    p.NoPen();
    p.Brush(RGB(130, 130, 135));
    p.Poly({{9, 15}, {11, 10}, {14, 10}, {15, 15}});
    p.Fill(5, 10, 2, 5, RGB(110, 70, 30));
    p.Pen(RGB(0, 90, 20));
    p.Brush(RGB(40, 160, 50));
    p.Oval(1, 1, 10, 10);
}

void DrawExit(Painter& p) {
    // A door with an arrow leading out.
    p.Pen(RGB(80, 50, 20));
    p.Brush(RGB(170, 110, 50));
    p.Rect(1, 1, 8, 14);
    p.Fill(7, 8, 1, 2, RGB(250, 220, 80));
    p.Fill(7, 7, 5, 3, RGB(210, 30, 30));
    p.NoPen();
    p.Brush(RGB(210, 30, 30));
    p.Poly({{11, 4}, {15, 8}, {15, 9}, {11, 13}});
}

int Gray(COLORREF c) { return (GetRValue(c) * 11 + GetGValue(c) * 16 + GetBValue(c) * 5) / 32; }

} // namespace

HBITMAP DrawToolPicture(ToolPicture which) {
    Dib dib = MakeDib(2 * kSide, kSide);
    if (!dib.bitmap)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib.bitmap);
    {
        Painter p(dc);
        p.Fill(0, 0, 2 * kSide, kSide, kPictureTransparent);
        switch (which) {
        case ToolPicture::Open:
            DrawOpen(p);
            break;
        case ToolPicture::Save:
            DrawSave(p);
            break;
        case ToolPicture::Edit:
            DrawEdit(p);
            break;
        case ToolPicture::Exit:
            DrawExit(p);
            break;
        }
    }
    GdiFlush();
    // The disabled image, in the style of an engraving: the darker parts in
    // grey with a white shadow below and to the right; the lighter parts
    // drop out.
    auto dark = [&](int x, int y) {
        const COLORREF c = dib.Pixel(x, y);
        return c != kPictureTransparent && Gray(c) < 160;
    };
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x)
            if (dark(x, y))
                dib.SetPixel(kSide + x + 1, y + 1, RGB(255, 255, 255));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (dark(x, y))
                dib.SetPixel(kSide + x, y, RGB(128, 128, 128));
    SelectObject(dc, old);
    DeleteDC(dc);
    return dib.bitmap;
}

namespace {

void Tree(Painter& p, double x, double ground, double size) {
    p.NoPen();
    p.Brush(RGB(110, 70, 40));
    Rectangle(p.dc(), static_cast<int>(x - size * 0.12), static_cast<int>(ground - size * 0.5),
              static_cast<int>(x + size * 0.12), static_cast<int>(ground));
    p.Brush(RGB(30, 120, 45));
    Ellipse(p.dc(), static_cast<int>(x - size * 0.45), static_cast<int>(ground - size * 1.3),
            static_cast<int>(x + size * 0.45), static_cast<int>(ground - size * 0.3));
    p.Brush(RGB(60, 160, 70));
    Ellipse(p.dc(), static_cast<int>(x - size * 0.34), static_cast<int>(ground - size * 1.15),
            static_cast<int>(x + size * 0.1), static_cast<int>(ground - size * 0.65));
}

} // namespace

HBITMAP DrawAboutPicture(double scale) {
    const int width = static_cast<int>(std::lround(136 * scale));
    const int height = static_cast<int>(std::lround(112 * scale));
    Dib dib = MakeDib(width, height);
    if (!dib.bitmap)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib.bitmap);
    // Drawn in the picture's own 136 x 112 units.
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM zoom{static_cast<FLOAT>(scale), 0, 0, static_cast<FLOAT>(scale), 0, 0};
    SetWorldTransform(dc, &zoom);
    {
        Painter p(dc);
        // Sky, lighter towards the horizon.
        for (int y = 0; y < 112; ++y) {
            const double t = std::min(1.0, y / 70.0);
            p.Fill(0, y, 136, 1,
                   RGB(static_cast<int>(90 + (200 - 90) * t), static_cast<int>(150 + (228 - 150) * t),
                       static_cast<int>(235 + (255 - 235) * t)));
        }
        p.NoPen();
        p.Brush(RGB(255, 230, 120));
        Ellipse(dc, 109, 7, 127, 25);
        p.Brush(RGB(255, 255, 255));
        Ellipse(dc, 18, 12, 42, 24);
        Ellipse(dc, 31, 9, 49, 21);

        // Hills and lawn.
        p.Brush(RGB(95, 170, 80));
        const POINT hills[] = {{0, 72}, {30, 58}, {60, 64}, {80, 70}, {100, 62}, {120, 60}, {136, 66}};
        BeginPath(dc);
        MoveToEx(dc, hills[0].x, hills[0].y, nullptr);
        PolyBezierTo(dc, hills + 1, 6);
        LineTo(dc, 136, 112);
        LineTo(dc, 0, 112);
        CloseFigure(dc);
        EndPath(dc);
        FillPath(dc);

        // A ride: its track on stilts.
        auto trackY = [](double x) { return 52 - 14 * std::sin((x - 70) / 11.0); };
        p.Pen(RGB(120, 120, 130), 1);
        for (int x = 74; x <= 134; x += 8) {
            MoveToEx(dc, x, static_cast<int>(trackY(x)), nullptr);
            LineTo(dc, x, 72);
        }
        p.Pen(RGB(200, 40, 40), 3);
        std::vector<POINT> track{{70, 62}};
        for (int x = 70; x <= 136; x += 2)
            track.push_back({x, static_cast<LONG>(std::lround(trackY(x)))});
        Polyline(dc, track.data(), static_cast<int>(track.size()));

        // Ferris wheel.
        const int hx = 36, hy = 48;
        p.Pen(RGB(90, 60, 40), 3);
        MoveToEx(dc, hx, hy, nullptr);
        LineTo(dc, 22, 80);
        MoveToEx(dc, hx, hy, nullptr);
        LineTo(dc, 50, 80);
        p.Pen(RGB(230, 230, 230), 1);
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < 8; ++i) {
            const double a = i * pi / 4;
            MoveToEx(dc, hx, hy, nullptr);
            LineTo(dc, hx + static_cast<int>(std::lround(24 * std::cos(a))),
                   hy + static_cast<int>(std::lround(24 * std::sin(a))));
        }
        p.Pen(RGB(40, 60, 200), 2);
        p.NoBrush();
        Ellipse(dc, hx - 24, hy - 24, hx + 25, hy + 25);
        const COLORREF cars[] = {RGB(255, 200, 0), RGB(255, 90, 170), RGB(0, 170, 120), RGB(255, 140, 0)};
        for (int i = 0; i < 8; ++i) {
            const double a = i * pi / 4 + pi / 8;
            const int cx = hx + static_cast<int>(std::lround(24 * std::cos(a)));
            const int cy = hy + static_cast<int>(std::lround(24 * std::sin(a)));
            p.Fill(cx - 3, cy - 2, 6, 6, cars[i % 4]);
        }

        // A house with a red roof, and trees.
        p.NoPen();
        p.Fill(78, 74, 22, 16, RGB(240, 225, 190));
        p.Brush(RGB(190, 50, 40));
        p.Poly({{75, 75}, {89, 64}, {103, 75}});
        p.Fill(86, 81, 6, 9, RGB(110, 70, 40));
        Tree(p, 62, 90, 18);
        Tree(p, 112, 90, 22);
        Tree(p, 127, 88, 14);

        // A tarmac road across the front, with its dashed middle line.
        p.Fill(0, 94, 136, 14, RGB(85, 85, 90));
        for (int x = 0; x < 136; x += 8)
            p.Fill(x, 100, 5, 2, RGB(250, 235, 120));
    }
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    return dib.bitmap;
}

} // namespace qmv
