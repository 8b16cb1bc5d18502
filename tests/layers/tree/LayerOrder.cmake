# SPDX-License-Identifier: MIT
# Two layers: high builds on low.
set(KW_LAYERS low high)
set(KW_LAYER_BELOW_low "")
set(KW_LAYER_BELOW_high low)
set(KW_LAYER_BELOW_main high)
