#!/usr/bin/env bash
# Draws the default skin of fetchor (assets/skin/fetchor_skin.bmp) and the program icons
# with ImageMagick. The layout must match assets/fetchor.ini:
#   window          0,0 460x300 (outside the rounded frame: magenta, the trans_color)
#   buttons         rows of 76x30 images at y = 300 + 30*row: normal, over, down, disabled
#                   rows: start, file check, home page, option, cancel
#   close button    24x24 images at y = 450: normal, over, down, disabled
#   bars            current bar 412x8 at (0,480), full bar 412x14 at (0,490)
# Run from the repository root; the result is committed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OUT="$ROOT/assets/skin"
ICONS_UI="$ROOT/updater/ui/resources"
ICONS_SWAP="$ROOT/swap/resources"

BOLD=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT" "$ICONS_UI" "$ICONS_SWAP"

W=460
H=300
MAGENTA='#ff00ff'

# --- window background -------------------------------------------------------------
convert -size ${W}x${H} xc:'#f3f5f9' \
    \( -size ${W}x58 gradient:'#2f64b8'-'#1a3566' \) -geometry +0+0 -composite \
    \( -size ${W}x2 xc:'#e0a02a' \) -geometry +0+58 -composite \
    -fill '#e3e8f0' -stroke '#d3dae5' -draw "roundrectangle 16,74 443,168 8,8" \
    -fill '#ffffff' -stroke '#d3dae5' -draw "roundrectangle 16,178 443,238 8,8" \
    -stroke none -fill '#d7dde8' -draw "roundrectangle 24,120 435,127 3,3" \
    -fill '#d7dde8' -draw "roundrectangle 24,156 435,163 3,3" \
    -fill '#d7dde8' -draw "roundrectangle 24,200 435,213 5,5" \
    -font "$BOLD" -pointsize 11 -fill '#6a7790' \
    -annotate +24+194 '전체 진행률' \
    -fill '#dfe5ee' -draw "line 16,246 443,246" \
    -fill '#ffffff' -draw "circle 30,29 30,19" \
    -fill '#2f64b8' -draw "polygon 25,24 35,24 35,29 38,29 30,37 22,29 25,29" \
    "$TMP/body.png"

# Outer shape without smoothing so that every pixel outside is exactly magenta.
convert -size ${W}x${H} xc:black +antialias -fill white \
    -draw "roundrectangle 0,0 $((W - 1)),$((H - 1)) 14,14" "$TMP/mask.png"
convert "$TMP/body.png" "$TMP/mask.png" -alpha off -compose CopyOpacity -composite \
    -background "$MAGENTA" -compose Over -flatten +antialias -fill none -stroke '#15294d' \
    -draw "roundrectangle 0,0 $((W - 1)),$((H - 1)) 14,14" "$TMP/window.png"

# --- buttons -----------------------------------------------------------------------
# button LABEL FILL STROKE TEXT DX DY OUTFILE
button() {
    # Drawn on the body colour so that the rounded corners blend into the window.
    convert -size 76x30 xc:'#f3f5f9' -fill "$2" -stroke "$3" \
        -draw "roundrectangle 0,0 75,29 6,6" -stroke none \
        -font "$BOLD" -pointsize 12 -fill "$4" -gravity center -annotate "+$5+$6" "$1" "$7"
}
labels=("시작" "파일 검사" "홈페이지" "옵션" "취소")
row=0
for label in "${labels[@]}"; do
    if [[ $row -eq 0 ]]; then
        button "$label" '#2f6fe0' '#2459b8' '#ffffff' 0 0 "$TMP/b${row}_0.png"
        button "$label" '#4a86f0' '#2f6fe0' '#ffffff' 0 0 "$TMP/b${row}_1.png"
        button "$label" '#2356b0' '#1a4590' '#e8efff' 1 1 "$TMP/b${row}_2.png"
        button "$label" '#a9bde3' '#9bb0d8' '#eef2fa' 0 0 "$TMP/b${row}_3.png"
    else
        button "$label" '#ffffff' '#c3ccdb' '#2d3e5c' 0 0 "$TMP/b${row}_0.png"
        button "$label" '#eaf1ff' '#5b8def' '#1f4fae' 0 0 "$TMP/b${row}_1.png"
        button "$label" '#d3e1fb' '#3f74d8' '#173f8c' 1 1 "$TMP/b${row}_2.png"
        button "$label" '#eef0f4' '#d8dde6' '#a9b2c1' 0 0 "$TMP/b${row}_3.png"
    fi
    row=$((row + 1))
done

# Close button: a cross on the header, red when pointed at.
xbutton() {
    convert -size 24x24 xc:"$1" $2 -stroke "$3" -strokewidth 2 \
        -draw "line 8,8 15,15" -draw "line 15,8 8,15" "$4"
}
xbutton '#24488a' "" '#dbe4f5' "$TMP/x_0.png"
convert -size 24x24 xc:'#24488a' -fill '#e0504f' -draw "circle 11.5,11.5 11.5,1" \
    -stroke '#ffffff' -strokewidth 2 -draw "line 8,8 15,15" -draw "line 15,8 8,15" "$TMP/x_1.png"
convert -size 24x24 xc:'#24488a' -fill '#b83a3a' -draw "circle 11.5,11.5 11.5,1" \
    -stroke '#f0d0d0' -strokewidth 2 -draw "line 9,9 16,16" -draw "line 16,9 9,16" "$TMP/x_2.png"
xbutton '#24488a' "" '#6f85ad' "$TMP/x_3.png"

# --- bars --------------------------------------------------------------------------
convert -size 412x8 gradient:'#6fa3ff'-'#2f6fe0' "$TMP/bar_current.png"
convert -size 412x14 gradient:'#5fd39a'-'#1f9e63' \
    \( -size 412x1 xc:'#9be8c2' \) -geometry +0+1 -composite "$TMP/bar_full.png"

# --- sheet -------------------------------------------------------------------------
args=("$TMP/window.png" -geometry +0+0 -composite)
for row in 0 1 2 3 4; do
    for state in 0 1 2 3; do
        args+=("$TMP/b${row}_${state}.png" -geometry "+$((state * 76))+$((300 + row * 30))" -composite)
    done
done
for state in 0 1 2 3; do
    args+=("$TMP/x_${state}.png" -geometry "+$((state * 24))+450" -composite)
done
args+=("$TMP/bar_current.png" -geometry +0+480 -composite)
args+=("$TMP/bar_full.png" -geometry +0+490 -composite)
convert -size ${W}x510 xc:'#808080' "${args[@]}" -type TrueColor "BMP3:$OUT/fetchor_skin.bmp"

# --- icons -------------------------------------------------------------------------
convert -size 64x64 xc:none -fill '#2f64b8' -draw "roundrectangle 2,2 61,61 14,14" \
    -fill '#ffffff' -draw "polygon 24,12 40,12 40,30 50,30 32,50 14,30 24,30" \
    -fill '#e0a02a' -draw "rectangle 14,53 50,56" "$ICONS_UI/fetchor_icon.png"
convert -size 64x64 xc:none -fill '#3a7d5c' -draw "roundrectangle 2,2 61,61 14,14" \
    -fill none -stroke '#ffffff' -strokewidth 5 -draw "arc 14,14 50,50 200,340" \
    -draw "arc 14,14 50,50 20,160" -stroke none -fill '#ffffff' \
    -draw "polygon 46,12 54,28 38,26" -draw "polygon 18,52 10,36 26,38" \
    "$ICONS_SWAP/swivex_icon.png"
echo "skin written to $OUT/fetchor_skin.bmp"
