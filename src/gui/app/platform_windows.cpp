#include <shobjidl.h>
#include <windows.h>

void set_windows_app_id_impl()
{
    // Lets the taskbar group the process as this application; its result is not examined.
    SetCurrentProcessExplicitAppUserModelID(L"ziradoz.uz232odezozurir.o1.6");
}
