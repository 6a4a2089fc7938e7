// MuPDF's font lookup, reduced to the fourteen standard PDF fonts.
//
// MuPDF resolves every built-in font through these functions, all in one
// member of its static library that also pulls in some 40 MB of CJK, Noto
// and emoji fonts. Defining them here keeps that member, and those fonts, out
// of the program. Reading a certificate's text needs only the metrics of a
// standard font a PDF names without embedding it; scripts that would need a
// fallback font get none, which only affects drawing, never the text read.

#include <cstring>

extern "C" {

struct fz_context;

#define OSTRELL_URW_FONT(name)                                                                               \
    extern const unsigned char _binary_resources_fonts_urw_##name##_cff_start[];                             \
    extern const unsigned char _binary_resources_fonts_urw_##name##_cff_end[];

OSTRELL_URW_FONT(NimbusMonoPS_Regular)
OSTRELL_URW_FONT(NimbusMonoPS_Italic)
OSTRELL_URW_FONT(NimbusMonoPS_Bold)
OSTRELL_URW_FONT(NimbusMonoPS_BoldItalic)
OSTRELL_URW_FONT(NimbusSans_Regular)
OSTRELL_URW_FONT(NimbusSans_Italic)
OSTRELL_URW_FONT(NimbusSans_Bold)
OSTRELL_URW_FONT(NimbusSans_BoldItalic)
OSTRELL_URW_FONT(NimbusRoman_Regular)
OSTRELL_URW_FONT(NimbusRoman_Italic)
OSTRELL_URW_FONT(NimbusRoman_Bold)
OSTRELL_URW_FONT(NimbusRoman_BoldItalic)
OSTRELL_URW_FONT(StandardSymbolsPS)
OSTRELL_URW_FONT(Dingbats)
#undef OSTRELL_URW_FONT

} // extern "C"

namespace {

struct StandardFont {
    const char* name;
    const unsigned char* start;
    const unsigned char* end;
};

#define OSTRELL_STANDARD_FONT(pdfName, urwName)                                                              \
    {                                                                                                        \
        pdfName, _binary_resources_fonts_urw_##urwName##_cff_start,                                          \
            _binary_resources_fonts_urw_##urwName##_cff_end                                                  \
    }

const StandardFont STANDARD_FONTS[] = {
    OSTRELL_STANDARD_FONT("Courier", NimbusMonoPS_Regular),
    OSTRELL_STANDARD_FONT("Courier-Oblique", NimbusMonoPS_Italic),
    OSTRELL_STANDARD_FONT("Courier-Bold", NimbusMonoPS_Bold),
    OSTRELL_STANDARD_FONT("Courier-BoldOblique", NimbusMonoPS_BoldItalic),
    OSTRELL_STANDARD_FONT("Helvetica", NimbusSans_Regular),
    OSTRELL_STANDARD_FONT("Helvetica-Oblique", NimbusSans_Italic),
    OSTRELL_STANDARD_FONT("Helvetica-Bold", NimbusSans_Bold),
    OSTRELL_STANDARD_FONT("Helvetica-BoldOblique", NimbusSans_BoldItalic),
    OSTRELL_STANDARD_FONT("Times-Roman", NimbusRoman_Regular),
    OSTRELL_STANDARD_FONT("Times-Italic", NimbusRoman_Italic),
    OSTRELL_STANDARD_FONT("Times-Bold", NimbusRoman_Bold),
    OSTRELL_STANDARD_FONT("Times-BoldItalic", NimbusRoman_BoldItalic),
    OSTRELL_STANDARD_FONT("Symbol", StandardSymbolsPS),
    OSTRELL_STANDARD_FONT("ZapfDingbats", Dingbats),
};
#undef OSTRELL_STANDARD_FONT

const unsigned char* found(const StandardFont& font, int* len) {
    *len = static_cast<int>(font.end - font.start);
    return font.start;
}

const unsigned char* none(int* len) {
    if (len)
        *len = 0;
    return nullptr;
}

} // namespace

extern "C" {

const unsigned char* fz_lookup_base14_font(fz_context*, const char* name, int* len) {
    for (const StandardFont& font : STANDARD_FONTS)
        if (std::strcmp(name, font.name) == 0)
            return found(font, len);
    return none(len);
}

// A family by name, as a document's styles give it: the standard font of the
// same family and style, when there is one.
const unsigned char* fz_lookup_builtin_font(fz_context* ctx, const char* name, int bold, int italic,
                                            int* len) {
    static const char* const FAMILIES[][5] = {
        {"Courier", "Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique"},
        {"Helvetica", "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique"},
        {"Arial", "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique"},
        {"Times", "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"},
        {"Times New Roman", "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"},
        {"Symbol", "Symbol", "Symbol", "Symbol", "Symbol"},
        {"ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats"},
    };
    const int style = 1 + (italic ? 1 : 0) + (bold ? 2 : 0);
    for (const auto& family : FAMILIES)
        if (std::strcmp(name, family[0]) == 0)
            return fz_lookup_base14_font(ctx, family[style], len);
    return none(len);
}

const unsigned char* fz_lookup_cjk_font(fz_context*, int, int* len, int* index) {
    if (index)
        *index = 0;
    return none(len);
}

const unsigned char* fz_lookup_cjk_font_by_language(fz_context*, const char*, int* len, int* subfont) {
    if (subfont)
        *subfont = 0;
    return none(len);
}

// No CJK font is carried: no language maps to an ordering.
int fz_lookup_cjk_ordering_by_language(const char*) {
    return -1;
}

const unsigned char* fz_lookup_noto_font(fz_context*, int, int, int* len, int* subfont) {
    if (subfont)
        *subfont = 0;
    return none(len);
}

const unsigned char* fz_lookup_noto_math_font(fz_context*, int* len) {
    return none(len);
}
const unsigned char* fz_lookup_noto_music_font(fz_context*, int* len) {
    return none(len);
}
const unsigned char* fz_lookup_noto_symbol1_font(fz_context*, int* len) {
    return none(len);
}
const unsigned char* fz_lookup_noto_symbol2_font(fz_context*, int* len) {
    return none(len);
}
const unsigned char* fz_lookup_noto_emoji_font(fz_context*, int* len) {
    return none(len);
}

} // extern "C"
