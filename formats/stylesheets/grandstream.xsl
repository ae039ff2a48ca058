<?xml version="1.0" encoding="UTF-8"?>
<!-- The downloadable phone book of Grandstream IP phones: one Contact per contact that has
     a number, with the names of N (else the shown name as first name) and a Phone of the
     phone's own type for each number, dialled on the first account. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:v="urn:ietf:params:xml:ns:vcard-4.0" xmlns:tx="urn:tolvanex:format"
    exclude-result-prefixes="v tx">
  <tx:about title="Grandstream phone book">The XML phone book of Grandstream IP phones
    (AddressBook).</tx:about>
  <xsl:include href="_xcard.xsl"/>
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <AddressBook>
      <version>1</version>
      <xsl:apply-templates select="v:vcards/v:vcard[.//v:tel]"/>
    </AddressBook>
  </xsl:template>

  <xsl:template match="v:vcard">
    <xsl:variable name="n" select="(.//v:n)[1]"/>
    <xsl:variable name="given">
      <xsl:call-template name="joined"><xsl:with-param name="values" select="$n/v:given"/></xsl:call-template>
    </xsl:variable>
    <xsl:variable name="surname">
      <xsl:call-template name="joined"><xsl:with-param name="values" select="$n/v:surname"/></xsl:call-template>
    </xsl:variable>
    <Contact>
      <xsl:choose>
        <xsl:when test="$given != '' or $surname != ''">
          <FirstName><xsl:value-of select="$given"/></FirstName>
          <LastName><xsl:value-of select="$surname"/></LastName>
        </xsl:when>
        <xsl:otherwise>
          <FirstName><xsl:call-template name="display-name"/></FirstName>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:for-each select=".//v:tel">
        <xsl:variable name="kind"><xsl:call-template name="tel-kind"/></xsl:variable>
        <Phone>
          <xsl:attribute name="type">
            <xsl:choose>
              <xsl:when test="$kind = 'work'">Work</xsl:when>
              <xsl:when test="$kind = 'home'">Home</xsl:when>
              <xsl:when test="$kind = 'mobile'">Mobile</xsl:when>
              <xsl:when test="$kind = 'fax'">Fax</xsl:when>
              <xsl:otherwise>Other</xsl:otherwise>
            </xsl:choose>
          </xsl:attribute>
          <phonenumber><xsl:call-template name="tel-number"/></phonenumber>
          <accountindex>0</accountindex>
        </Phone>
      </xsl:for-each>
    </Contact>
  </xsl:template>
</xsl:stylesheet>
