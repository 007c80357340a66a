#pragma once

// The five colour roles that badges and banners use, in this order; the theme maps each
// to a palette colour.
enum class VeltrumTone { neutral, accent, success, warning, danger };
