# SPDX-License-Identifier: MIT
# The program's layers, bottom up, each with the layers it builds on
# directly. A layer may include and call itself and everything below it,
# never a layer above or beside it. The README's code map draws this order;
# the build (cmake/Layers.cmake) and the include check
# (cmake/CheckLayers.cmake) both read it from here.
set(KW_LAYERS base numbers console printer model modes shell script platform)
set(KW_LAYER_BELOW_base "")
set(KW_LAYER_BELOW_numbers base)
set(KW_LAYER_BELOW_console numbers base)
set(KW_LAYER_BELOW_printer numbers base)
set(KW_LAYER_BELOW_model numbers base)
set(KW_LAYER_BELOW_modes model console printer)
set(KW_LAYER_BELOW_shell modes)
set(KW_LAYER_BELOW_script modes)
set(KW_LAYER_BELOW_platform console printer)
# main.cpp, in src/ itself, puts the program together.
set(KW_LAYER_BELOW_main shell script platform)
