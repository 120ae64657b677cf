#!/usr/bin/env python3
# Draws the list pictures of the working panel with ImageMagick (4x supersampled).
# Usage: tools/draw_pictures.py assets/img
import subprocess, os, sys, math
OUT = sys.argv[1]
S = 4
DJ = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
DJR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NB = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"
NR = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
NAVY = "#35467A"; BAR = "#2B3A66"

def run(args):
    subprocess.run(["convert"] + args, check=True)

def pic(name, w, h, bg, draws, transparent=False):
    """draws: list of ImageMagick args in 1x coordinates; scaled by S."""
    args = ["-size", f"{w*S}x{h*S}", f"xc:{bg}"]
    def flat(x):
        for i in x:
            if isinstance(i, list):
                yield from flat(i)
            else:
                yield i
    args += list(flat(draws))
    args += ["-resize", f"{w}x{h}!"]
    if transparent:
        args += ["-transparent", bg]
    args += [os.path.join(OUT, name)]
    run(args)

def circle(cx, cy, r, fill, stroke="none", sw=0):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(sw*S),
            "-draw", f"circle {cx*S},{cy*S} {(cx+r)*S},{cy*S}"]

def rrect(x0, y0, x1, y1, rad, fill, stroke="none", sw=0):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(sw*S),
            "-draw", f"roundrectangle {x0*S},{y0*S} {x1*S},{y1*S} {rad*S},{rad*S}"]

def line(x0, y0, x1, y1, color, sw):
    return ["-fill", "none", "-stroke", color, "-strokewidth", str(sw*S),
            "-draw", f"line {x0*S},{y0*S} {x1*S},{y1*S}"]

def text(t, x, y, size, color, font=NB, gravity="NorthWest"):
    return ["-stroke", "none", "-fill", color, "-font", font, "-pointsize", str(size*S),
            "-gravity", gravity, "-annotate", f"+{x*S}+{y*S}", t, "-gravity", "NorthWest"]

def poly(points, fill, stroke="none", sw=0):
    pts = " ".join(f"{x*S},{y*S}" for x, y in points)
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(sw*S), "-draw", f"polygon {pts}"]

def path(d, fill, stroke="none", sw=0):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(sw*S), "-draw", f"path '{d}'"]

def phone(cx, cy, size, color):
    # A handset: two rounded ends joined by a bent grip.
    k = size / 16.0
    def p(x, y):
        return f"{(cx + (x-8)*k)*S},{(cy + (y-8)*k)*S}"
    d = (f"M {p(3,1)} L {p(6,1)} L {p(7,5)} L {p(5,6.5)} "
         f"C {p(6,9)} {p(7,10)} {p(9.5,11)} L {p(11,9)} L {p(15,10)} L {p(15,13)} "
         f"C {p(15,14.5)} {p(13.5,15.5)} {p(12,15)} "
         f"C {p(6,13.5)} {p(2.5,10)} {p(1,4)} C {p(0.6,2.3)} {p(1.6,1)} {p(3,1)} Z")
    return path(d, color)

def envelope(cx, cy, w, h, color, back):
    x0, y0, x1, y1 = cx - w/2, cy - h/2, cx + w/2, cy + h/2
    return rrect(x0, y0, x1, y1, 1.5, color) + \
        ["-fill", "none", "-stroke", back, "-strokewidth", str(1.4*S),
         "-draw", f"polyline {(x0+1)*S},{(y0+1.5)*S} {cx*S},{(cy+1)*S} {(x1-1)*S},{(y0+1.5)*S}"]

def person(cx, cy, k, color):
    return circle(cx, cy - 4*k, 3.6*k, color) + \
        path(f"M {(cx-7*k)*S},{(cy+7*k)*S} C {(cx-7*k)*S},{(cy+0.5*k)*S} {(cx+7*k)*S},{(cy+0.5*k)*S} {(cx+7*k)*S},{(cy+7*k)*S} Z", color)

def bell(cx, cy, k, color):
    d = (f"M {(cx-6*k)*S},{(cy+4*k)*S} C {(cx-5*k)*S},{(cy+2*k)*S} {(cx-5*k)*S},{(cy-1*k)*S} {(cx-5*k)*S},{(cy-2*k)*S} "
         f"C {(cx-5*k)*S},{(cy-6*k)*S} {(cx+5*k)*S},{(cy-6*k)*S} {(cx+5*k)*S},{(cy-2*k)*S} "
         f"C {(cx+5*k)*S},{(cy-1*k)*S} {(cx+5*k)*S},{(cy+2*k)*S} {(cx+6*k)*S},{(cy+4*k)*S} Z")
    return path(d, color) + circle(cx, cy + 5.6*k, 1.6*k, color) + circle(cx, cy - 6.3*k, 1.1*k, color)

def arrow(cx, cy, k, color, direction):
    # direction "out": up-right; "in": down-left
    if direction == "out":
        return line(cx-4*k, cy+4*k, cx+4*k, cy-4*k, color, 2*k) + poly([(cx+5*k, cy-5*k), (cx-1*k, cy-5*k), (cx+5*k, cy+1*k)], color)
    return line(cx+4*k, cy-4*k, cx-4*k, cy+4*k, color, 2*k) + poly([(cx-5*k, cy+5*k), (cx+1*k, cy+5*k), (cx-5*k, cy-1*k)], color)

W = "white"
# Avatars: coloured discs, the staff name is written on them.
for i, c in enumerate(["#5B7BD5", "#3FA796", "#E08A3C", "#9B6BD3", "#D9607A", "#3E95CE"], 1):
    pic(f"cus_00{i}.gif", 46, 46, W, [circle(23, 23, 22, c)])
# Row buttons.
pic("tel.gif", 28, 28, W, [circle(14, 14, 13.5, "#E4F5EC"), phone(14, 14, 13, "#2FA36B")])
pic("sms_btn.gif", 28, 28, W, [circle(14, 14, 13.5, "#E6EEFB"), envelope(14, 14, 14, 10, "#4A7BD0", "#E6EEFB")])
pic("group_sms.gif", 40, 24, W, [rrect(0.5, 0.5, 39.5, 23.5, 5, NAVY), envelope(13, 12, 12, 9, W, NAVY),
                                  text("+", 22, 2, 12, W, DJ)])
pic("kakao_modify.gif", 24, 24, W, [circle(12, 12, 11.5, "#EEF1F6"),
                                     poly([(7, 17), (8, 13.5), (14.5, 7), (17, 9.5), (10.5, 16), (7, 17)], "#5C6B8A")])
pic("kakao_delete.gif", 24, 24, W, [circle(12, 12, 11.5, "#FDECEC"), line(8, 8, 16, 16, "#E5484D", 2.2),
                                     line(16, 8, 8, 16, "#E5484D", 2.2)])
# Call directions.
pic("send_call.gif", 32, 32, W, [circle(16, 16, 15.5, "#E6EEFB"), arrow(16, 16, 1.2, "#4A7BD0", "out")])
pic("receive_call.gif", 32, 32, W, [circle(16, 16, 15.5, "#E4F5EC"), arrow(16, 16, 1.2, "#2FA36B", "in")])
pic("fail_send.gif", 32, 32, W, [circle(16, 16, 15.5, "#FFF1E3"), arrow(16, 16, 1.2, "#E08A3C", "out"),
                                  circle(23, 23, 5, "#E08A3C"), line(21, 21, 25, 25, W, 1.3), line(25, 21, 21, 25, W, 1.3)])
pic("busy_call.gif", 32, 32, W, [circle(16, 16, 15.5, "#FDECEC"), arrow(16, 16, 1.2, "#E5484D", "in"),
                                  circle(23, 23, 5, "#E5484D"), line(21, 21, 25, 25, W, 1.3), line(25, 21, 21, 25, W, 1.3)])
# Notification timeline.
TL = "#CFDCE9"
def clock(name, top, bottom):
    d = []
    if top: d += line(12, 0, 12, 20, TL, 2)
    if bottom: d += line(12, 20, 12, 40, TL, 2)
    d += circle(12, 20, 8, W, NAVY, 2) + line(12, 20, 12, 15.5, NAVY, 1.6) + line(12, 20, 15, 21.5, NAVY, 1.6)
    pic(name, 24, 40, W, d)
clock("clock_start.gif", False, True)
clock("clock_center.gif", True, True)
clock("clock_end.gif", True, False)
def card(name, last):
    d = line(1, 0, 1, 42 if last else 84, TL, 2) + line(1, 42, 22, 42, TL, 1.5)
    d += rrect(23, 8, 297, 78, 8, "#F0F3F8") + rrect(22, 6, 296, 76, 8, W, "#E3E9F2", 1)
    pic(name, 300, 84, W, d)
card("bg.gif", False)
card("bg_end.gif", True)
pic("new.gif", 26, 14, W, [rrect(0.5, 0.5, 25.5, 13.5, 6.5, "#E5484D"), text("NEW", 0, 1.5, 7, W, DJ, "North")])
# Customer tab buttons.
pic("cus_add.gif", 28, 28, W, [circle(14, 14, 13.5, NAVY), person(12.5, 14.5, 0.75, W), line(19, 9, 19, 15, W, 1.6), line(16, 12, 22, 12, W, 1.6)])
pic("excel_up.gif", 28, 28, W, [rrect(2, 2, 26, 26, 5, "#1F7A4D"), text("X", 0, 4, 13, W, DJ, "North"),
                                 line(7, 21, 21, 21, "#8FD3AE", 1.5)])
pic("refresh.gif", 28, 28, W, [circle(14, 14, 13.5, "#EEF1F6"), text("↻", 0, 3.5, 14, NAVY, DJ, "North")])
pic("menu.gif", 28, 28, W, [circle(14, 14, 13.5, "#EEF1F6")] + line(8.5, 9.5, 19.5, 9.5, NAVY, 2) + line(8.5, 14, 19.5, 14, NAVY, 2) + line(8.5, 18.5, 19.5, 18.5, NAVY, 2))
def menu_item(name, icon, label):
    pic(name, 140, 32, W, [rrect(0.5, 0.5, 139.5, 31.5, 5, "#F6F8FC")] + icon + [text(label, 36, 8.5, 11, "#38497C", NB)])
menu_item("menu_sms.gif", [circle(17, 16, 11, "#E6EEFB"), envelope(17, 16, 12, 8.5, "#4A7BD0", "#E6EEFB")], "문자보내기")
menu_item("menu_kakao.gif", [circle(17, 16, 11, "#FEF3C7"), path("M 68,52 C 68,38 100,38 100,52 C 100,66 72,66 70,64 L 64,72 L 66,62 C 66,60 68,56 68,52 Z", "#3C2A1E")], "알림톡")
menu_item("menu_emp.gif", [circle(17, 16, 11, "#E4F5EC"), person(17, 16.5, 0.8, "#2FA36B")], "직원연락처")
menu_item("menu_admin.gif", [circle(17, 16, 11, "#EEF1F6"), rrect(11.5, 10.5, 22.5, 21.5, 2, NAVY), line(14, 14, 20, 14, W, 1.2), line(14, 17, 20, 17, W, 1.2)], "거래처관리")
# Left bar tab pictures: selected (lmenuN) and not (lmenuN_).
def lmenu(n, icon_fn, label):
    for selected in (True, False):
        fg = W if selected else "#AFC3E8"
        d = []
        if selected:
            d += rrect(2, 2, 50, 58, 8, "#44589A")
        d += icon_fn(fg) + [text(label, 0, 38, 10, fg, NB, "North")]
        pic(f"lmenu{n}{'' if selected else '_'}.gif", 52, 60, BAR, d)
lmenu(1, lambda c: person(26, 19, 1.05, c), "거래처")
lmenu(2, lambda c: phone(26, 19, 18, c), "통화")
lmenu(3, lambda c: bell(26, 19, 1.2, c), "알림")
pic("calendar.gif", 40, 40, BAR, [rrect(8, 10, 32, 32, 3, "none", "#AFC3E8", 1.8), line(8, 16, 32, 16, "#AFC3E8", 1.8),
                                   line(14, 7, 14, 12, "#AFC3E8", 1.8), line(26, 7, 26, 12, "#AFC3E8", 1.8),
                                   rrect(13, 20, 17, 24, 1, "#AFC3E8"), rrect(19, 20, 23, 24, 1, "#AFC3E8"), rrect(25, 20, 29, 24, 1, "#AFC3E8"),
                                   rrect(13, 26, 17, 30, 1, "#AFC3E8")])
pic("close.gif", 20, 20, NAVY, line(6, 6, 14, 14, W, 1.8) + line(14, 6, 6, 14, W, 1.8))
# Loading spinner: twelve frames of a turning arc.
frames = []
for f in range(12):
    fn = f"/tmp/spin_{f}.png"
    a = f * 30
    args = ["-size", f"{64*S}x{64*S}", "xc:white", "-fill", "none", "-stroke", "#E3E9F2", "-strokewidth", str(6*S),
            "-draw", f"circle {32*S},{32*S} {52*S},{32*S}", "-stroke", NAVY, "-strokewidth", str(6*S),
            "-fill", NAVY, "-stroke", "none"] + sum((["-draw", f"circle {(32+20*math.cos(math.radians(a+t)))*S:.1f},{(32+20*math.sin(math.radians(a+t)))*S:.1f} {(32+20*math.cos(math.radians(a+t)))*S+3*S:.1f},{(32+20*math.sin(math.radians(a+t)))*S:.1f}"] for t in range(0, 101, 2)), []) + ["-resize", "64x64!", fn]
    run(args)
    frames.append(fn)
run(["-delay", "6", "-loop", "0"] + frames + [os.path.join(OUT, "loading_img.gif")])
print("done")
