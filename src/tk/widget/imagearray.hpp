// Image arrays: a scrolling grid of captioned images.
#pragma once

// Not built yet: widgets of this kind cannot be added.
struct WidgetImageArrayData {};
