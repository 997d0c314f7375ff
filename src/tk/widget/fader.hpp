// Faders: sliders over a range of values.
#pragma once

// Not built yet: widgets of this kind cannot be added.
struct WidgetFaderData {};
