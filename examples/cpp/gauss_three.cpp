// Loads a picture, runs Gaußfilter on it three times, prints its statistics
// and saves the result:  gauss_three INPUT OUTPUT
#include <ravix/ravix.h>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gauss_three INPUT OUTPUT\n";
        return 2;
    }
    try {
        ravix::Picture picture = ravix::ReadPicture(argv[1]);
        ravix::Apply(picture, "Gaußfilter", 3);
        const ravix::Statistics s = ravix::StatisticsOf(picture);
        std::cout << picture.width() << " x " << picture.height() << ": min " << s.min << ", max " << s.max
                  << ", mean " << ravix::HundredthsText(s.meanHundredths) << ", standard deviation "
                  << ravix::HundredthsText(s.deviationHundredths) << ", median " << s.median << ", mode " << s.mode
                  << "\n";
        ravix::WritePicture(argv[2], picture);
    } catch (const ravix::Error& e) {
        std::cerr << "gauss_three: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
