#include "printing/PRNForm.h"

namespace PRNForm {

void ShowModal()
{
}

}  // namespace PRNForm
