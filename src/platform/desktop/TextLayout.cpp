/*
 * Lays out text with Pango and draws it with cairo, so that the size measured for a label is the
 * size that is painted. `measure` and `draw` both build their layout through `makeLayout` from the
 * same family, style and bounded text, on contexts set up by `configure`. Measuring uses one
 * context per thread on the default cairo font map. Drawing makes a context from the target
 * `cairo_t` for each call and drops it once the layout holds it, so no later call depends on a
 * context's lifetime.
 */
#include "platform/desktop/TextLayout.hpp"

#include <glib.h>
#include <pango/pangocairo.h>

#include <memory>

#include "platform/desktop/Paint.hpp"

namespace platform::desktop {

namespace {

// Points: resolution 72, unhinted metrics, so that layout does not depend
// on the pixel density.
void configure(PangoContext* context) {
    // At resolution 72 a font size in points equals the same number of cairo user-space units, and
    // the device scale only affects rasterising.
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    // The context keeps its own copy of the options, so the local ones are released here.
    cairo_font_options_destroy(options);
}

// One measuring context per thread (Pango objects are not shared across
// threads).
PangoContext* measuringContext() {
    struct Holder {
        PangoContext* context = nullptr;
        ~Holder() {
            if (context) g_object_unref(context);
        }
    };
    // Each thread gets its own Holder; the context is made on the thread's first call and
    // unreferenced when the thread ends.
    thread_local Holder holder;
    if (!holder.context) {
        holder.context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        configure(holder.context);
    }
    return holder.context;
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// A width of 0 or less leaves the layout unwrapped, and a `numberOfLines` of 0 or less leaves the
// number of lines open.
LayoutPtr makeLayout(PangoContext* context, const std::string& family, std::string_view text, const TextStyle& style,
                     double width) {
    LayoutPtr layout(pango_layout_new(context));
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    // The size is in Pango units: a `fontSize` of 12 becomes 12 × PANGO_SCALE = 12288.
    pango_font_description_set_absolute_size(font, style.fontSize * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font);
    // The layout keeps its own copy of the description, so the local one is freed at once.
    pango_font_description_free(font);

    const std::string bounded = TextLayout::boundedText(text);
    pango_layout_set_text(layout.get(), bounded.data(), static_cast<int>(bounded.size()));
    // Only a positive width wraps; measuring with a `widthLimit` of 0 gives the text's natural
    // single-paragraph width.
    if (width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        // Words longer than a line break between characters instead of
        // running out of the label.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    switch (style.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified: pango_layout_set_justify(layout.get(), TRUE); break;
    // Natural and Left both keep Pango's default alignment.
    case TextAlignment::Natural:
    case TextAlignment::Left: break;
    }
    if (style.numberOfLines > 0) {
        // A negative height counts lines rather than Pango units: 2 lines gives -2, and the text
        // past the second line is cut with an ellipsis.
        pango_layout_set_height(layout.get(), -style.numberOfLines);
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    return layout;
}

}  // namespace

std::string TextLayout::boundedText(std::string_view text) {
    // Invalid byte sequences are replaced; the result is a new buffer that must be released with
    // `g_free`, so it is copied into `result` first.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    // The bound counts code points, not bytes: a text of 4001 code points keeps the first 4000 and
    // gains "…", which makes 4001.
    if (static_cast<std::size_t>(g_utf8_strlen(result.c_str(), -1)) > kMaxLaidOutCharacters) {
        const char* cut = g_utf8_offset_to_pointer(result.c_str(), kMaxLaidOutCharacters);
        result.resize(static_cast<std::size_t>(cut - result.c_str()));
        result += "\u2026";
    }
    return result;
}

Size TextLayout::measure(std::string_view text, const TextStyle& style, double widthLimit) const {
    // An empty text skips the layout and measures zero by zero.
    if (text.empty()) return {0, 0};
    LayoutPtr layout = makeLayout(measuringContext(), family_, text, style, widthLimit);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return Size{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

void TextLayout::draw(cairo_t* cr, std::string_view text, const TextStyle& style, Color color, Rect rect) const {
    if (text.empty() || rect.width() <= 0 || rect.height() <= 0) return;
    // A context of the drawing's own, so glyphs are rasterised for its
    // transform (the pixel density) with the measuring metrics.
    PangoContext* context = pango_cairo_create_context(cr);
    // The same `configure` as for measuring, so glyph metrics match and only the rasterising
    // follows the transform of `cr`.
    configure(context);
    LayoutPtr layout = makeLayout(context, family_, text, style, rect.width());
    // The layout holds its own reference to the context, so the local one can be dropped before
    // drawing.
    g_object_unref(context);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double height = static_cast<double>(logical.height) / PANGO_SCALE;
    cairo_save(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cr);
    // A shorter text is centred: for a rectangle 40 high and a text 16 high, the top is `minY` +
    // 12. A taller text starts at `minY` and is clipped.
    const double top = height < rect.height() ? rect.minY() + (rect.height() - height) / 2 : rect.minY();
    cairo_move_to(cr, rect.minX(), top);
    setSourceColor(cr, color);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

}  // namespace platform::desktop
