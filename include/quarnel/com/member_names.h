/* SPDX-License-Identifier: Apache-2.0 */
/* How the members of the two .def files are named in C and C++: a property's accessors are get_ and put_ its name. */
#ifndef QUARNEL_COM_MEMBER_NAMES_H
#define QUARNEL_COM_MEMBER_NAMES_H

#define QUARNEL_COM_METHOD(Name) Name
#define QUARNEL_COM_PROPERTYGET(Name) get_##Name
#define QUARNEL_COM_PROPERTYPUT(Name) put_##Name

#endif
