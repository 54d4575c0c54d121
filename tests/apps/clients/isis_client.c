/* isis_client: an ISIS application of its own, in plain C, written from the README's section
 * "An application of your own" alone. It loads the installed Tovex.pxn with dlopen, finds
 * ZirAdar by name, opens a driver instance, selects the scanner through the device-list tag,
 * starts it, scans one batch through the page messages and closes the instance. Each page goes
 * to OUTDIR/page-N.pgm (grey), .ppm (colour) or .pbm (bitonal), with its image tags as comments
 * in the file's header.
 *
 *   isis_client DRIVER OUTDIR DEVICE [SCANTYPE [DPI [BITS]]]
 *
 * DEVICE is the device-list entry ("Varkon Tovex on STI - 0000"), or "-" to start on the model
 * and connection of the user's setscan.ini. SCANTYPE is the ScanType value (4 duplex), DPI the
 * resolution of both directions, BITS 1, 8 or 24.
 *
 * Standard output gets one line per page ("page N: F W x L B bits"), and the batch's end: "end
 * RESULT ISIS-CODE: TEXT" with the driver's text of the code. The exit code is 0 when the batch
 * ended with "no page" (-4401) after at least one page, 4 when it gave no page at all, 1 when
 * a message failed otherwise, 2 for bad arguments or a library that does not load. */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The types of the interface, as the README gives them for a 64-bit Linux process. */
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef void* PIXHANDLE;
typedef LONG (*PIXMSGFUNC)(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                           LONG_PTR parameter2);

/* The four-word module link: the open fills in the instance's handle (word 2); the next-module
 * link names the application's own message function and its handle. */
typedef struct {
    PIXMSGFUNC messageFunction;
    ULONG_PTR reserved1;
    PIXHANDLE moduleHandle;
    ULONG_PTR reserved3;
} ModuleLink;

/* The messages this client sends and receives. */
enum {
    MSG_SETNEXT = 0x110,
    MSG_GET_STRING = 0x220,
    MSG_TAG_SET_ASCII = 0x320,
    MSG_TAG_SET_LONG = 0x321,
    MSG_TAG_SET_RATIONAL = 0x322,
    MSG_OPEN = 0x510,
    MSG_START = 0x520,
    MSG_START_PAGE = 0x522,
    MSG_CLOSE = 0x530,
    MSG_DATA = 0x602,
    MSG_PAGE_LOADED = 0x604,
    MSG_SCANAHEAD_CLEAR = 0x606
};

/* The tags. */
enum {
    TAG_IMAGE_WIDTH = 0x0100,
    TAG_IMAGE_LENGTH = 0x0101,
    TAG_BITS_PER_SAMPLE = 0x0102,
    TAG_COMPRESSION = 0x0103,
    TAG_PHOTOMETRIC = 0x0106,
    TAG_SAMPLES_PER_PIXEL = 0x0115,
    TAG_X_RESOLUTION = 0x011A,
    TAG_Y_RESOLUTION = 0x011B,
    TAG_SCAN_TYPE = 0x0514,
    TAG_DEVICE_LIST = 0x0601
};

/* The ISIS codes this client tells apart. */
enum { ERR_NO_PAGE = -4401, ERR_END_OF_WINDOW = -4522 };

enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_NO_PAGE = 4 };

/* The largest data request: its count travels in 16 bits. */
enum { READ_BLOCK = 0xFFFF, TEXT_BUFFER = 512 };

static PIXMSGFUNC zirAdar;
static PIXHANDLE instance;

/* A result's ISIS code: a negative result whose upper half is 0xFFFF is the code itself; any
 * other negative result is packed, with the code in its upper half. */
static LONG IsisCode(LONG result) {
    const uint32_t bits = (uint32_t)result;
    if (result >= 0)
        return 0;
    if ((bits & 0xFFFF0000u) == 0xFFFF0000u)
        return (LONG)(int16_t)(bits & 0xFFFFu);
    return (LONG)(int16_t)(bits >> 16);
}

static LONG Send(DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    return zirAdar(instance, message, parameter1, parameter2);
}

/* Prints the end of the batch: the result as it came, its ISIS code and the driver's text. */
static void PrintEnd(LONG result) {
    char text[TEXT_BUFFER];
    memset(text, 0, sizeof text);
    if (instance == NULL || Send(MSG_GET_STRING, result, (LONG_PTR)text) < 0)
        strcpy(text, "(no text)");
    text[sizeof text - 1] = '\0';
    printf("end %ld %ld: %s\n", (long)result, (long)IsisCode(result), text);
}

/* The format of the page in progress, as the driver's image tags gave it. */
typedef struct {
    LONG width, length, bits, samples, photometric, compression, xResolution;
} PageFormat;

static PageFormat page;

static LONG Receive(PIXHANDLE handle, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2) {
    (void)handle;
    if ((message & 0xFFFFu) == MSG_TAG_SET_LONG) {
        switch (parameter1 & 0xFFFF) {
            case TAG_IMAGE_WIDTH:
                page.width = (LONG)parameter2;
                break;
            case TAG_IMAGE_LENGTH:
                page.length = (LONG)parameter2;
                break;
            case TAG_BITS_PER_SAMPLE:
                page.bits = (LONG)parameter2;
                break;
            case TAG_SAMPLES_PER_PIXEL:
                page.samples = (LONG)parameter2;
                break;
            case TAG_PHOTOMETRIC:
                page.photometric = (LONG)parameter2;
                break;
            case TAG_COMPRESSION:
                page.compression = (LONG)parameter2;
                break;
            default:
                break;
        }
    } else if ((message & 0xFFFFu) == MSG_TAG_SET_RATIONAL &&
               (parameter1 & 0xFFFF) == TAG_X_RESOLUTION) {
        const LONG* rational = (const LONG*)parameter2;
        page.xResolution = rational != NULL && rational[1] != 0 ? rational[0] / rational[1] : 0;
    }
    /* Every other message is accepted: a non-zero answer would end the scan. */
    return 0;
}

/* The page's data, grown as it comes. */
typedef struct {
    unsigned char* bytes;
    size_t size, capacity;
} Data;

static int Append(Data* data, const unsigned char* block, size_t count) {
    if (data->size + count > data->capacity) {
        size_t capacity = data->capacity == 0 ? (size_t)1 << 20 : data->capacity;
        while (capacity < data->size + count)
            capacity *= 2;
        unsigned char* grown = realloc(data->bytes, capacity);
        if (grown == NULL)
            return 0;
        data->bytes = grown;
        data->capacity = capacity;
    }
    memcpy(data->bytes + data->size, block, count);
    data->size += count;
    return 1;
}

/* Writes the page as a portable any-map: brightness with 0 black (grey, colour), or 1 black
 * (bitonal). The photometric tag says which value is black in the data. */
static int WritePage(const char* folder, int number, const Data* data) {
    const long depth = (long)page.bits * page.samples;
    if (page.width <= 0 || (depth != 1 && depth != 8 && depth != 24) || page.compression != 1) {
        fprintf(stderr, "isis_client: page %d has a format this client does not write\n", number);
        return 0;
    }
    const size_t line = ((size_t)page.width * (size_t)depth + 7) / 8;
    size_t lines = data->size / line;
    if (data->size % line != 0 || lines == 0) {
        fprintf(stderr, "isis_client: page %d: %zu bytes are not whole lines of %zu\n", number,
                data->size, line);
        return 0;
    }
    if (page.length > 0 && lines > (size_t)page.length)
        lines = (size_t)page.length;
    char name[4096];
    const char* kind = depth == 1 ? "P4" : depth == 8 ? "P5" : "P6";
    const char* extension = depth == 1 ? "pbm" : depth == 8 ? "pgm" : "ppm";
    snprintf(name, sizeof name, "%s/page-%d.%s", folder, number, extension);
    FILE* file = fopen(name, "wb");
    if (file == NULL) {
        fprintf(stderr, "isis_client: cannot write %s\n", name);
        return 0;
    }
    fprintf(file, "%s\n# ImageWidth %ld\n# ImageLength %ld\n# BitsPerSample %ld\n", kind,
            (long)page.width, (long)page.length, (long)page.bits);
    fprintf(file, "# SamplesPerPixel %ld\n# PhotoMetric %ld\n# XResolution %ld\n",
            (long)page.samples, (long)page.photometric, (long)page.xResolution);
    fprintf(file, "%ld %zu\n", (long)page.width, lines);
    if (depth != 1)
        fprintf(file, "255\n");
    /* Grey with white as 0 (photometric 0), and bitonal with black as 0 (photometric 1), are
     * turned over; colour is always RGB. */
    const int invert =
        (depth == 8 && page.photometric == 0) || (depth == 1 && page.photometric == 1);
    for (size_t index = 0; index < lines * line; ++index)
        fputc(invert ? 255 - data->bytes[index] : data->bytes[index], file);
    const int written = ferror(file) == 0;
    if (fclose(file) != 0 || !written) {
        fprintf(stderr, "isis_client: cannot write %s\n", name);
        return 0;
    }
    printf("page %d: %s %ld x %zu %ld bits\n", number, name, (long)page.width, lines, depth);
    return 1;
}

/* Reads the page's window to its end. The end of the window (-4522) gives 0; a failure gives
 * the driver's result. */
static LONG ReadWindow(Data* data) {
    static unsigned char block[READ_BLOCK];
    for (;;) {
        const LONG result = Send(MSG_DATA, READ_BLOCK, (LONG_PTR)block);
        if (result > 0) {
            if (result > READ_BLOCK || !Append(data, block, (size_t)result))
                return -1;
            continue;
        }
        if (IsisCode(result) == ERR_END_OF_WINDOW)
            return 0;
        return result == 0 ? -1 : result;
    }
}

/* Scans pages until the driver has none (-4401) or a message fails; the last result. */
static LONG ScanBatch(const char* folder, int* pages) {
    ModuleLink link = {Receive, 0, &page, 0};
    LONG result = Send(MSG_SETNEXT, (LONG_PTR)&link, 0);
    if (result < 0)
        return result;
    Data data = {NULL, 0, 0};
    for (;;) {
        memset(&page, 0, sizeof page);
        data.size = 0;
        result = Send(MSG_START_PAGE, 0, 0);
        if (result < 0)
            break;
        result = ReadWindow(&data);
        if (result < 0)
            break;
        if (!WritePage(folder, *pages + 1, &data)) {
            result = -1;
            break;
        }
        ++*pages;
    }
    free(data.bytes);
    Send(MSG_SCANAHEAD_CLEAR, 0, 0);
    Send(MSG_SETNEXT, 0, 0);
    return result;
}

static LONG SetLong(LONG tag, LONG value) {
    return Send(MSG_TAG_SET_LONG, tag, value);
}

static LONG SetRational(LONG tag, LONG value) {
    LONG rational[2] = {value, 1};
    return Send(MSG_TAG_SET_RATIONAL, tag, (LONG_PTR)rational);
}

int main(int count, char** arguments) {
    if (count < 4 || count > 7) {
        fprintf(stderr, "usage: isis_client DRIVER OUTDIR DEVICE|- [SCANTYPE [DPI [BITS]]]\n");
        return EXIT_USAGE;
    }
    /* A line at a time, so that a reader sees each page as it comes. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    const char* folder = arguments[2];
    const char* device = arguments[3];
    const LONG scanType = count > 4 ? atoi(arguments[4]) : 0;
    const LONG dpi = count > 5 ? atoi(arguments[5]) : 0;
    const LONG bits = count > 6 ? atoi(arguments[6]) : 0;
    void* library = dlopen(arguments[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "isis_client: %s\n", dlerror());
        return EXIT_USAGE;
    }
    /* A function pointer from dlsym goes through an object pointer, as POSIX allows. */
    void* entry = dlsym(library, "ZirAdar");
    if (entry == NULL) {
        fprintf(stderr, "isis_client: %s has no ZirAdar\n", arguments[1]);
        dlclose(library);
        return EXIT_USAGE;
    }
    memcpy(&zirAdar, &entry, sizeof zirAdar);

    ModuleLink opener = {NULL, 0, NULL, 0};
    LONG result = zirAdar(NULL, MSG_OPEN, 0, (LONG_PTR)&opener);
    if (result < 0 || opener.moduleHandle == NULL) {
        PrintEnd(result < 0 ? result : -1);
        dlclose(library);
        return EXIT_FAILED;
    }
    instance = opener.moduleHandle;
    int pages = 0;
    if (strcmp(device, "-") != 0)
        result = Send(MSG_TAG_SET_ASCII, TAG_DEVICE_LIST, (LONG_PTR)device);
    if (result >= 0)
        result = Send(MSG_START, 0, 0);
    if (result >= 0 && scanType != 0)
        result = SetLong(TAG_SCAN_TYPE, scanType);
    if (result >= 0 && dpi != 0) {
        result = SetRational(TAG_X_RESOLUTION, dpi);
        if (result >= 0)
            result = SetRational(TAG_Y_RESOLUTION, dpi);
    }
    if (result >= 0 && bits != 0) {
        result = SetLong(TAG_SAMPLES_PER_PIXEL, bits == 24 ? 3 : 1);
        if (result >= 0)
            result = SetLong(TAG_BITS_PER_SAMPLE, bits == 24 ? 8 : bits);
    }
    if (result >= 0)
        result = ScanBatch(folder, &pages);
    PrintEnd(result);
    Send(MSG_CLOSE, 0, 0);
    instance = NULL;
    dlclose(library);
    if (IsisCode(result) == ERR_NO_PAGE)
        return pages > 0 ? EXIT_DONE : EXIT_NO_PAGE;
    return EXIT_FAILED;
}
