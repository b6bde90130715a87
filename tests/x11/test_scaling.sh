# The scale of the forms on X11, by the resolution the desktop names in the
# X resources (Xft.dpi), whatever the screen's physical size says: 96 dpi is
# the forms' own size, more scales them up by the exact factor.
source "$(dirname "$0")/lib.sh"
# A screen that claims 120 dpi of its own, which no desktop setting repeats.
XVFB_DPI=120 start_display
echo "physical resolution: $(xdpyinfo | sed -n 's/ *resolution: *//p')"

set_xft_dpi() { # a value, or nothing to leave Xft.dpi unset
    if [ -n "$1" ]; then
        xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1
"
    else
        xprop -root -remove RESOURCE_MANAGER
    fi
}

# A case, Xft.dpi (empty: unset), the scale the forms must have.
while IFS='|' read -r name xft expected; do
    set_xft_dpi "$xft"
    start_program "$PROBE"
    check "$name: scale $expected" wait_state "scale=$expected\$" 5
    kill "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
done <<'CASES'
no Xft.dpi, the physical resolution ignored||1
Xft.dpi 96|96|1
Xft.dpi 144|144|1.5
Xft.dpi 192|192|2
CASES

finish
