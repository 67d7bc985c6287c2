#pragma once

// The widget kinds of the text widgets, for the widget constructor: 'txwg'
// (CTxWidget) and 'tewg' (CTxEdWidget). The text-over-image widget is made
// by its own CreateFromRes only. Called once at start-up, after the widget
// library's own kinds; 0, or 5 when the table cannot grow.
namespace textwidgets
{
[[nodiscard]] long RegisterWidgetKinds();
} // namespace textwidgets
