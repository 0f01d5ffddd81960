/* A host written in C: it hands its own array to a controller and reads and
 * writes the samples through the plain functions only. */

#include "zel/bulkview/old/plain_functions.h"

#include "tests/shared_library/c_host_controller.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int passed = 0;
static int failed = 0;

/* A failure is printed and counted but does not stop the run, so later checks still run and main
   turns the count into its exit code. */
static void check(int ok, const char* what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s\n", what);
    }
}

/* Checks that error holds text (and releases it), or is null when text is. */
static void checkError(char* error, const char* text, const char* what)
{
    if (text == NULL) {
        check(error == NULL, what);
    } else {
        check(error != NULL && strcmp(error, text) == 0, what);
    }
    /* The text belongs to the caller and is released with free, which does nothing for null. */
    free(error);
}

int main(void)
{
    enum
    {
        /* Enumerators are constant expressions in C, which const ints are not, so samples gets a
           fixed size of 4 * 3 * 2 = 24. */
        N0 = 4,
        N1 = 3,
        N2 = 2
    };
    float samples[N0 * N1 * N2];
    char* error = NULL;
    int i, j, k, b;
    Zel_BulkView_Controller* controller;

    /* Halves of small integers are exact in float, so the checks below can compare with ==. */
    for (b = 0; b < N0 * N1 * N2; ++b) samples[b] = (float)b * 0.5f;
    controller = zel_test_make_controller(samples, N0, N1, N2);

    check(Zel_BulkView_Controller_Open(controller, &error) == 0, "open");
    checkError(error, NULL, "open leaves no error");
    check(Zel_BulkView_Controller_VtSize(controller, &error) == (int)sizeof(float), "vtsize");
    check(Zel_BulkView_Controller_Features(controller, &error) == 375, "features");
    check(Zel_BulkView_Controller_Size(controller, &error, 0) == N0, "size 0");
    check(Zel_BulkView_Controller_Size(controller, &error, 1) == N1, "size 1");
    check(Zel_BulkView_Controller_Size(controller, &error, 2) == N2, "size 2");

    /* Every sample read through its brick. */
    for (k = 0; k < N2; ++k) {
        for (j = 0; j < N1; ++j) {
            for (i = 0; i < N0; ++i) {
                const float* p;
                b = Zel_BulkView_Controller_Brick(controller, &error, 0, i, j, k);
                /* Each sample is a brick of its own, with axis 0 running fastest: (1, 1, 1) is 1 +
                   4 * (1 + 3 * 1) = 17. */
                check(b == i + N0 * (j + N1 * k), "brick number");
                check(Zel_BulkView_Controller_Offset(controller, &error, 0, i, j, k) == 0, "offset");
                p = (const float*)Zel_BulkView_Controller_Buffer(controller, &error, 0, 0, NULL, b, 0);
                /* Equal addresses show that the read pointer leads into the host's array and not
                   to a copy. */
                check(p == &samples[b] && *p == (float)b * 0.5f, "read a sample");
            }
        }
    }
    checkError(error, NULL, "no error while reading");

    /* A write lands in the host's array. */
    {
        float* p = (float*)Zel_BulkView_Controller_Buffer(controller, &error, 0, 0, NULL, 17, 1);
        check(p != NULL, "write pointer");
        if (p != NULL) *p = -3.0f;
        check(samples[17] == -3.0f, "written sample");
    }

    /* Bad use answers with error texts. */
    check(Zel_BulkView_Controller_Size(controller, &error, 3) == 0, "size 3 is 0");
    checkError(error, "[Zel::FixedVector] Index out of bounds.", "size 3 error");
    /* checkError freed the text through its own copy of the pointer, so this one is reset here;
       otherwise a call that left it alone would lead to a second free. */
    error = NULL;
    /* Bricks run from 0 to 23, so 24 is the first invalid one. */
    check(Zel_BulkView_Controller_Buffer(controller, &error, 0, 0, NULL, N0 * N1 * N2, 0) == NULL,
          "brick past the end");
    checkError(error, "[ControllerAdapter::buffer] Brick number is out of range.", "brick past the end error");
    error = NULL;
    check(Zel_BulkView_Controller_Brick(controller, NULL, 0, N0, 0, 0) == 0, "null error pointer");
    /* Open returns 0 on refusal as well as on success, so only the error text tells the two apart. */
    check(Zel_BulkView_Controller_Open(controller, &error) == 0, "second open");
    checkError(error, "[ControllerAdapter::open] ControllerAdapter instances may only be used by a single view.",
               "second open error");
    error = NULL;

    Zel_BulkView_Controller_Close(controller, &error, 0);
    checkError(error, NULL, "close");
    error = NULL;
    check(Zel_BulkView_Controller_Buffer(controller, &error, 0, 0, NULL, 0, 0) == NULL, "buffer after close");
    checkError(error, "[ControllerAdapter::buffer] The controller is not open.", "buffer after close error");
    error = NULL;
    check(Zel_BulkView_Controller_VtSize(NULL, &error) == 0, "null controller");
    checkError(error, "[Zel_BulkView_Controller] The controller handle is null.", "null controller error");

    /* C cannot delete a C++ object, so it goes back to the side that made it. */
    zel_test_destroy_controller(controller);
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
