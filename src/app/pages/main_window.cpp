// The main window's four panels. The header is laid out first, then the navigation panel down
// the left edge, then the status bar to its right, and the page area fills what remains.
#include "app/pages/main_window.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/pages/pages.hpp"
#include "app/ui/access_nodes.hpp"
#include "app/ui/dialog_view.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/toolkit_memory.hpp"
#include "app/ui/widgets.hpp"
#include "app/workflows/dropped_files.hpp"
#include "base/language.hpp"
#include "files/read/image_reader.hpp"
#include "files/read/resample.hpp"
#include "lq_version.hpp"

namespace app {

namespace {

// Sizes in logical points, scaled with ui.px where used. The header spans the full width, the
// navigation panel sits below it on the left, and the status bar sits at the bottom right of it.
constexpr float HEADER_HEIGHT = 72.0F;
constexpr float NAV_WIDTH = 230.0F;
constexpr float STATUS_HEIGHT = 34.0F;
// Side of the header icon on screen, also the target size when the decoded icon is reduced.
constexpr float HEADER_ICON = 42.0F;

// Entries are indexed by static_cast<std::size_t>(Tab) in page_info and cast back to Tab in
// draw_nav_items, so their order must match Tab's enumerators. Each holds title, subtitle, section
// label and an ASCII nav_id.
constexpr std::array<PageInfo, 7> PAGES = {{
    {base::tr_mark("Kodowanie"),
     base::tr_mark(
         "Wybierz obraz źródłowy, wprowadź hasło i ukryj wiadomość tekstową w pikselach."),
     base::tr_mark("Obraz źródłowy i parametry zapisu"), "nav_encode"},
    {base::tr_mark("Tekst do zakodowania"),
     base::tr_mark("Wprowadź ręcznie lub wczytaj z pliku tekst, który ma zostać ukryty w obrazie."),
     base::tr_mark("Wiadomość do ukrycia"), "nav_message_text"},
    {base::tr_mark("Dekodowanie"),
     base::tr_mark("Wybierz obraz zawierający ukrytą wiadomość i odczytaj tekst."),
     base::tr_mark("Wybór obrazu i odszyfrowanie"), "nav_decode"},
    {base::tr_mark("Tekst zdekodowany"),
     base::tr_mark("Pomyślnie odczytana wiadomość tekstowa z obrazu."),
     base::tr_mark("Zdekodowana treść wiadomości"), "nav_decoded_text"},
    {base::tr_mark("Jak to działa ?"),
     base::tr_mark(
         "Zasada działania steganografii cyfrowej i technologia zastosowana w Lumenquill."),
     base::tr_mark("Architektura i mechanizmy bezpieczeństwa"), "nav_how_it_works"},
    {base::tr_mark("Instrukcja"),
     base::tr_mark("Krótki przewodnik obsługi programu krok po kroku."),
     base::tr_mark("Instrukcja użytkownika"), "nav_instructions"},
    {base::tr_mark("Dziennik zdarzeń"),
     base::tr_mark("Pełny rejestr operacji, parametrów kodowania, błędów i ostrzeżeń."),
     base::tr_mark("Historia operacji"), "nav_event_log"},
}};

// A fixed panel: a child window with its own fill and inner margins.
class Panel {
  public:
    // ImGui reads the child background colour and the window padding when the child begins. This
    // lets both be pushed just for BeginChild.
    Panel(const Ui& ui, const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 margin) {
        ImGui::SetCursorScreenPos(pos);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, fill);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui.px(margin.x, margin.y));
        // Flattened: Tab moves through every panel as through one window.
        ImGui::BeginChild(id, size, ImGuiChildFlags_AlwaysUseWindowPadding,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NavFlattened);
        // Popped before the contents are drawn, so child windows nested inside (the log console,
        // the page scroll area) do not inherit the panel's fill or margins.
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
    }
    // ImGui requires EndChild after every BeginChild, whatever BeginChild returned. The destructor
    // guarantees it on every path out of the panel's scope.
    ~Panel() { ImGui::EndChild(); }
    // Copying would run EndChild twice for one BeginChild.
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
};

// Called every frame, but it returns at once when the texture already exists. A failed decode
// leaves header_icon empty, so the next frame decodes again.
void ensure_header_icon(AppState& state, const Ui& ui) {
    if (state.header_icon || ui.textures == nullptr || ui.icon_png == nullptr) {
        return;
    }
    auto icon = files::decode_image({ui.icon_png, ui.icon_png_size}, files::ImageFormat::Png);
    if (!icon) {
        return;
    }
    // Reduced once, by area averaging, to its size on screen: the texture has no mipmaps, so
    // drawing the large picture small would sample it sparsely and look grainy.
    const auto side = static_cast<std::uint32_t>(std::lround(ui.px(HEADER_ICON)));
    // Refers into icon, which lives until the function returns.
    const stego_codec::PixelBuffer& full = icon.value();
    // Reduced only when the target is strictly smaller in both dimensions. For example, at scale
    // 1.5 the side is lround(63.0) = 63, so a 256×256 icon becomes 63×63. An icon no larger than
    // the side, or a side of 0, is used as decoded.
    if (side > 0 && side < full.width && side < full.height) {
        const stego_codec::PixelBuffer small = files::reduce_area_average(full, side, side);
        // Empty data counts as a failed reduction, so control falls through to the full-size
        // texture.
        if (!small.data.empty()) {
            state.header_icon = ui.textures->create("app_icon_header", small);
            return;
        }
    }
    state.header_icon = ui.textures->create("app_icon_header", full);
}

enum class Edge : std::uint8_t { Bottom, Right, Top };

// The 1-point separator along one edge of the current panel, in the non-interactive stroke.
void edge_line(const Ui& ui, Edge edge) {
    // The panel's screen rectangle, from its position and size.
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 max{min.x + ImGui::GetWindowWidth(), min.y + ImGui::GetWindowHeight()};
    // One logical point, so the band thickens with the scale.
    const float w = ui.px(1.0F);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The panel's own clip rectangle stops short of its edges by half the inner margin.
    dl->PushClipRect(min, max, false);
    // Filled bands rather than lines: crisp on the pixel grid, no anti-aliased fringe.
    switch (edge) {
        // Each band lies inside the rectangle, flush with the named edge.
        case Edge::Bottom:
            dl->AddRectFilled({min.x, max.y - w}, max, palette::STATIC_STROKE);
            break;
        case Edge::Right:
            dl->AddRectFilled({max.x - w, min.y}, max, palette::STATIC_STROKE);
            break;
        case Edge::Top:
            dl->AddRectFilled(min, {max.x, min.y + w}, palette::STATIC_STROKE);
            break;
    }
    dl->PopClipRect();
}

// Height of a line of text in a text style.
float line_height(const Ui& ui, const TextStyle& style) {
    const FontScope font(ui, style);
    return ImGui::GetTextLineHeight();
}

void draw_header(const AppState& state, const Ui& ui, ImVec2 origin, float width) {
    const Panel panel(ui, "###header", origin, {width, ui.px(HEADER_HEIGHT)}, palette::HEADER_FILL,
                      {24.0F, 14.0F});
    edge_line(ui, Edge::Bottom);
    // Height between the top and bottom margins: 72 − 2·14 = 44 points. The icon, the text group
    // and the badge are each centred within it.
    const float inner = ui.px(HEADER_HEIGHT - 28.0F);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    if (state.header_icon) {
        const float size = std::round(ui.px(HEADER_ICON));
        // At scale 1 the icon is 42 points high in a 44-point band, so it starts 1 point below the
        // content top.
        const ImVec2 at{IM_ROUND(top.x), IM_ROUND(top.y + (inner - size) * 0.5F)};  // texel = pixel
        ImGui::GetWindowDrawList()->AddImageRounded(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(state.header_icon->id())), at,
            {at.x + size, at.y + size}, {0, 0}, {1, 1}, IM_COL32_WHITE, ui.px(8.0F));
        // The title block starts 8 points right of the icon; without an icon it starts at the
        // margin.
        ImGui::SetCursorScreenPos({at.x + size + ui.px(8.0F), top.y});
    }
    // Two lines and the spacing between them, so the title and subtitle are centred as one block.
    // For example, 44 − 34 gives 5 points above it.
    const float group_h = line_height(ui, text_style::HEADER_TITLE) +
                          ImGui::GetStyle().ItemSpacing.y +
                          line_height(ui, text_style::HEADER_SUBTITLE);
    const ImVec2 text_at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({text_at.x, IM_ROUND(top.y + (inner - group_h) * 0.5F)});
    ImGui::BeginGroup();
    // The program name is drawn as is and is never passed to base::tr.
    text(ui, text_style::HEADER_TITLE, "Lumenquill");
    text(ui, text_style::HEADER_SUBTITLE,
         base::tr("Ukrywanie i odczytywanie wiadomości tekstowej w obrazach"));
    ImGui::EndGroup();

    // The status badge, a pill at the right end of the row.
    const FontScope badge_font(ui, text_style::BADGE);
    // Measured in the badge font, which is active from the line above to the end of the function.
    const ImVec2 label = ImGui::CalcTextSize(state.status_text.c_str());
    const ImVec2 pad = ui.px(16.0F, 7.0F);
    // Label plus padding on each side. The corner radius of 16 points rounds the ends of the pill.
    const ImVec2 size{label.x + 2.0F * pad.x, label.y + 2.0F * pad.y};
    // Right edge of the content region, so the badge ends at the header's inner margin whatever
    // the status text's length.
    const float right = top.x + ImGui::GetContentRegionAvail().x;
    const ImVec2 min{right - size.x, top.y + (inner - size.y) * 0.5F};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, {min.x + size.x, min.y + size.y}, palette::BADGE_FILL, ui.px(16.0F));
    dl->AddText({min.x + pad.x, min.y + pad.y}, text_style::BADGE.colour,
                state.status_text.c_str());
}

// The seven items: clicks are taken first, then every item is painted, so the new page and
// its highlighted item already show in the frame of the click.
void draw_nav_items(AppState& state, const Ui& ui) {
    // The first pass fills these arrays and the second paints from them; both are indexed like
    // PAGES.
    constexpr std::size_t COUNT = PAGES.size();
    std::array<ImRect, COUNT> rects{};
    std::array<bool, COUNT> hovered{};
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 margin = ui.px(12.0F, 8.0F);
    // At scale 1: 20 + 2·8 = 36 points per item.
    const float height = ui.px(20.0F) + 2.0F * margin.y;
    const FontScope font(ui, text_style::NAV_ITEM);
    for (std::size_t i = 0; i < COUNT; ++i) {
        // Valid only because PAGES lists the pages in Tab order.
        const auto tab = static_cast<Tab>(i);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton(
                widget_label(base::tr(page_info(tab).title), page_info(tab).nav_id).c_str(),
                {width, height})) {
            // Set before the paint pass, which reads current_tab again.
            state.current_tab = tab;
        }
        // Selected reflects a click made on this very item this frame, since current_tab has
        // already changed.
        describe_last_item(
            ui, last_item_node(a11y::Role::NavigationItem, base::tr(page_info(tab).title),
                               a11y::States().set(a11y::State::Selected, state.current_tab == tab),
                               a11y::Action::Press));
        // Kept for the paint pass, which cannot query an item after later items have been
        // submitted.
        hovered[i] = ImGui::IsItemHovered();
        rects[i] = ImRect(at, {at.x + width, at.y + height});
        focus_ring(rects[i].Min, rects[i].Max);
        space(ui, 2.0F);
    }

    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < COUNT; ++i) {
        // Read after every click of the first pass, so exactly one item shows as selected.
        const bool selected = static_cast<std::size_t>(state.current_tab) == i;
        if (selected) {
            dl->AddRectFilled(rects[i].Min, rects[i].Max, palette::NAV_ITEM_SELECTED, ui.px(6.0F));
        } else if (hovered[i]) {
            dl->AddRectFilled(rects[i].Min, rects[i].Max, palette::NAV_ITEM_HOVERED, ui.px(6.0F));
        }
        // The panel does not grow: a longer title ends in "…", whole in its tooltip.
        const std::string_view title = base::tr(page_info(static_cast<Tab>(i)).title);
        want_glyphs(ui, title);
        // Fitted to the item's width minus both horizontal margins.
        const std::string shown = fitted_text(title, width - 2.0F * margin.x);
        // Centres the font in the 20-point band. For example, at scale 1 with a 16-point font the
        // text starts 8 + 2 = 10 points below the item top.
        const float y = rects[i].Min.y + margin.y + (ui.px(20.0F) - ImGui::GetFontSize()) * 0.5F;
        const TextStyle& style = selected ? text_style::NAV_ITEM_SELECTED : text_style::NAV_ITEM;
        dl->AddText({rects[i].Min.x + margin.x, y}, style.colour, shown.c_str());
        // A tooltip appears only when fitted_text shortened the title.
        if (shown != title) {
            tooltip_over(rects[i].Min, rects[i].Max, title);
        }
    }
}

void draw_navigation(AppState& state, const Ui& ui, ImVec2 origin, float height) {
    const Panel panel(ui, "###navigation", origin, {ui.px(NAV_WIDTH), height}, palette::NAV_FILL,
                      {14.0F, 18.0F});
    edge_line(ui, Edge::Right);
    text(ui, text_style::NAV_HEADING, base::tr("ZAKŁADKI"));
    space(ui, 8.0F);
    {
        // The group's scope closes before the separator, so only the seven items belong to the
        // list node.
        const AccessGroup list(
            ui, a11y::NodeDraft(ImGui::GetID("###nav_items"), a11y::Role::NavigationList,
                                base::tr("ZAKŁADKI")));
        draw_nav_items(state, ui);
    }
    space(ui, 16.0F);
    separator(ui, 6.0F);
    space(ui, 12.0F);

    // The footer sits at the panel's lower edge, laid out from the bottom up.
    const std::string_view footer =
        base::tr("Bezstratna steganografia LSB RGB.\nObraz wynikowy to zawsze format PNG.");
    // The footer holds a line feed. CalcTextSize measures both lines, so footer_h is two lines
    // high.
    float footer_h = 0.0F;
    {
        const FontScope small(ui, text_style::NAV_FOOTER);
        footer_h += ImGui::CalcTextSize(footer.data(), footer.data() + footer.size()).y;
    }
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    // Sums the heights of the separator, spaces and texts drawn below, in the same order. Changing
    // that sequence without changing this sum misplaces the footer.
    const float block = ui.px(6.0F) + gap + ui.px(8.0F) + footer_h + gap + ui.px(14.0F) +
                        line_height(ui, text_style::VERSION) + gap +
                        line_height(ui, text_style::RELEASE_DATE);
    // 18 points above the panel's lower edge, matching the panel's vertical margin.
    const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight() - ui.px(18.0F);
    // Never above the current cursor, so on a short window the footer follows the items instead of
    // covering them.
    const float y = std::max(IM_ROUND(bottom - block), ImGui::GetCursorScreenPos().y);
    ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, y});
    separator(ui, 6.0F);
    space(ui, 8.0F);
    text(ui, text_style::NAV_FOOTER, footer);
    space(ui, 14.0F);
    text(ui, text_style::VERSION,
         base::fill(base::tr("Wersja {version}"), {{"version", LQ_VERSION_SHORT}}));
    text(ui, text_style::RELEASE_DATE,
         base::fill(base::tr("Wydanie {day}"), {{"day", LQ_RELEASE_DAY}}));
}

void draw_status_bar(AppState& state, const Ui& ui, ImVec2 origin, float width) {
    const Panel panel(ui, "###status", origin, {width, ui.px(STATUS_HEIGHT)}, palette::STATUS_FILL,
                      {20.0F, 8.0F});
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 wmin = ImGui::GetWindowPos();
    const ImVec2 wmax{wmin.x + ImGui::GetWindowWidth(), wmin.y + ImGui::GetWindowHeight()};
    dl->PushClipRect(wmin, wmax, false);
    const float w = ui.px(1.0F);
    const ImU32 stroke = palette::STATUS_STROKE;
    // The outline runs along the bottom, left and right edges in the status stroke. The top edge
    // gets the shared separator instead.
    dl->AddRectFilled({wmin.x, wmax.y - w}, wmax, stroke);
    dl->AddRectFilled(wmin, {wmin.x + w, wmax.y}, stroke);
    dl->AddRectFilled({wmax.x - w, wmin.y}, wmax, stroke);
    dl->PopClipRect();
    edge_line(ui, Edge::Top);
    const AccessGroup bar(ui, a11y::NodeDraft(ImGui::GetID("###status_bar"), a11y::Role::StatusBar)
                                  .rect(access_rect(wmin, wmax)));

    // 34 − 2·8 = 18 points of inner height, in which the log line is centred vertically.
    const float inner = ui.px(STATUS_HEIGHT - 16.0F);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float h = line_height(ui, text_style::STATUS_LINE);
    const float y = top.y + (inner - h) * 0.5F;

    const std::string_view link = base::tr("Otwórz pełny dziennik →");
    float link_w = 0.0F;
    {
        const FontScope font(ui, text_style::STATUS_LINK);
        // The link is measured first, so its width can be kept free at the right before the log
        // line is fitted.
        link_w = ImGui::CalcTextSize(link.data(), link.data() + link.size()).x;
    }
    const float right = top.x + ImGui::GetContentRegionAvail().x;

    ImGui::SetCursorScreenPos({top.x, y});
    text(ui, text_style::STATUS_LABEL, base::tr("Dziennik:"));
    ImGui::SameLine();
    const auto latest = state.latest_log_line();
    // The log line may reach 8 points short of the link.
    const float text_right = right - link_w - ui.px(8.0F);
    const ImVec2 line_at = ImGui::GetCursorScreenPos();
    // When the log has no line yet, the translated "Brak wpisów" is shown.
    const std::string_view line = latest ? *latest : base::tr("Brak wpisów");
    std::string shown;
    {
        // The bar does not grow: a longer line ends in "…", whole in its tooltip.
        const FontScope font(ui, text_style::STATUS_LINE);
        want_glyphs(ui, line);
        // Clamped at zero for when the label and link already fill the bar.
        shown = fitted_text(line, std::max(text_right - line_at.x, 0.0F));
    }
    text(ui, text_style::STATUS_LINE, shown);
    if (shown != line) {
        tooltip_over(line_at, {text_right, line_at.y + h}, line);
    }

    ImGui::SetCursorScreenPos({right - link_w, y});
    if (link_text(ui, link, "open_log", text_style::STATUS_LINK)) {
        // The status bar is drawn before the page area, so the log page already shows in the frame
        // of the click.
        state.current_tab = Tab::EventLog;
    }
}

void draw_page(AppState& state, const Ui& ui, ImVec2 origin, ImVec2 size) {
    const Panel panel(ui, "###central", origin, size, palette::PAGE_FILL, {24.0F, 20.0F});
    // The panel itself never scrolls, so the page scrolls inside this child, which takes the
    // panel's whole content area.
    ImGui::BeginChild("###page_scroll", ImGui::GetContentRegionAvail(), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NavFlattened);
    // The access node's ID is hashed from the ASCII nav_id, not from the translated title.
    const PageInfo& page = page_info(state.current_tab);
    // One node per page, so that a new page is announced as such.
    const AccessGroup page_node(
        ui,
        a11y::NodeDraft(ImGui::GetID(page.nav_id.data(), page.nav_id.data() + page.nav_id.size()),
                        a11y::Role::Page, base::tr(page.title))
            .rect(access_rect(ImGui::GetWindowPos(),
                              {ImGui::GetWindowPos().x + ImGui::GetWindowWidth(),
                               ImGui::GetWindowPos().y + ImGui::GetWindowHeight()})));
    ImGui::BeginGroup();
    text(ui, text_style::PAGE_TITLE, base::tr(page.title), a11y::Role::Heading);
    space(ui, 2.0F);
    text(ui, text_style::PAGE_SUBTITLE, base::tr(page.subtitle));
    ImGui::EndGroup();
    space(ui, 16.0F);

    FrameStyle card;
    card.fill = palette::WHITE;
    card.stroke = palette::CARD_OUTLINE;
    card.rounding = 10.0F;
    card.margin = {24.0F, 24.0F};
    {
        const FrameScope frame(ui, card);
        const FontScope body_font(ui, text_style::BODY);
        // One case per Tab, with no default. A new Tab value needs its own case here and a PAGES
        // entry, or its page draws nothing.
        switch (state.current_tab) {
            case Tab::Encode:
                draw_encode_page(base::tr(page.section), state, ui);
                break;
            case Tab::MessageText:
                draw_message_text_page(base::tr(page.section), state, ui);
                break;
            case Tab::Decode:
                draw_decode_page(base::tr(page.section), state, ui);
                break;
            case Tab::DecodedText:
                draw_decoded_text_page(base::tr(page.section), state, ui);
                break;
            case Tab::HowItWorks:
                draw_how_it_works_page(base::tr(page.section), state, ui);
                break;
            case Tab::Instructions:
                draw_instructions_page(base::tr(page.section), state, ui);
                break;
            case Tab::EventLog:
                draw_log_page(base::tr(page.section), state, ui);
                break;
        }
    }
    // Closes the scroll child; the panel's destructor then closes the panel.
    ImGui::EndChild();
}

}  // namespace

// An index past the end falls back to the first page. For example, a Tab cast from 9 yields the
// encoding page's entry instead of reading beyond PAGES.
const PageInfo& page_info(Tab tab) {
    const auto i = static_cast<std::size_t>(tab);
    return PAGES[i < PAGES.size() ? i : 0];
}

// Runs once per frame. Beginning the access frame, loading the icon and handling dropped files
// come before any drawing. The dialog, the end of the access frame and the wiping of typed
// characters come after the main window ends.
void update(AppState& state, const Ui& ui) {
    state.operation_ran = false;
    apply_theme(ImGui::GetStyle(), ui.scale);
    begin_access_frame(ui, "Lumenquill");
    ensure_header_icon(state, ui);
    // Before any page is drawn, so a dropped file's result shows in this frame.
    if (ui.dropped_files != nullptr && !ui.dropped_files->empty()) {
        if (ui.textures != nullptr) {
            // Files are handled only when textures are available, but the list is cleared either
            // way, so the same drop is never handled in a later frame.
            handle_dropped_files(state, *ui.textures, *ui.dropped_files);
        }
        ui.dropped_files->clear();
        state.message_counter_stale = true;
    }

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Keyboard navigation needs a focused window from the first frame on.
    if (ImGui::GetCurrentContext()->NavWindow == nullptr) {
        ImGui::SetNextWindowFocus();
    }
    // The main window covers the viewport's work area exactly and has no padding, border or
    // rounding.
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0F, 0.0F});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0F);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0F);
    ImGui::Begin("###main", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoScrollWithMouse);
    // Pops the three style variables pushed above. They were read when the window began, so
    // popping here leaves the panels with the default style.
    ImGui::PopStyleVar(3);

    const ImVec2 o = vp->WorkPos;
    const ImVec2 s = vp->WorkSize;
    const float header = ui.px(HEADER_HEIGHT);
    const float nav = ui.px(NAV_WIDTH);
    const float status = ui.px(STATUS_HEIGHT);
    // Clamped at zero for a viewport shorter than the header.
    const float below = std::max(s.y - header, 0.0F);

    draw_header(state, ui, o, s.x);
    draw_navigation(state, ui, {o.x, o.y + header}, below);
    // Sizes are kept at least 1, because BeginChild treats a size of 0 as "fill the remaining
    // space".
    draw_status_bar(state, ui, {o.x + nav, o.y + s.y - status}, std::max(s.x - nav, 1.0F));
    draw_page(state, ui, {o.x + nav, o.y + header},
              {std::max(s.x - nav, 1.0F), std::max(below - status, 1.0F)});

    ImGui::End();

    // Drawn after the main window has ended, so the dialog lies above it.
    draw_dialog(state, ui);
    end_access_frame(ui);
    wipe_typed_characters();
}

}  // namespace app
