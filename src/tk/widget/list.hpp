// Lists of text rows.
#pragma once

// Not built yet: widgets of this kind cannot be added.
struct WidgetListData {};
