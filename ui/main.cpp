#include "toolkit/Application.h"
#include "ui/Unit1.h"

int main(int argc, char** argv)
{
    TApplication Application(argc, argv);
    TMainForm Form;
    MainForm = &Form;
    Form.show();
    return Application.exec();
}
