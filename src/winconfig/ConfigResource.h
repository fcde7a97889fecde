// The configuration dialog's resource and control numbers, shared by the
// resource script (windres reads only preprocessor definitions) and the code.
#pragma once

#define IDD_CONFIG 2600

#define IDC_PREVIEW 2610
#define IDC_TITLE 2611
#define IDC_DESC 2612
#define IDC_SPEEDLABEL 2613
#define IDC_SPEED 2614
#define IDC_RESET 2615
#define IDC_STRETCH 2616
#define IDC_PROPORTIONAL 2617
#define IDC_SOUND 2618
#define IDC_MUSIC 2619
#define IDC_SHOWCLOCK 2620
#define IDC_CLOCKPOS 2621
#define IDC_BEVEL 2622
#define IDC_AUTOPREVIEW 2623
#define IDC_OK 2624
#define IDC_CANCEL 2625
